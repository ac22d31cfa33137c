/*
 * Registers and runs a small child window that paints a percentage as a bar with text. The font
 * handle and the value live in the window's extra bytes; GaugeProc writes them and Paint reads
 * them, so there is no object to create or free. A changed value only invalidates the window, and
 * WM_PAINT then draws the whole gauge.
 */
#include "Gauge.h"

#include "Painting.h"
#include "WinText.h"
#include "frontend/Layout.h"
#include "frontend/WindowRules.h"

namespace quillow::win {

namespace {

constexpr wchar_t kGaugeClass[] = L"QuillowGauge";
constexpr int kFontSlot = 0;
// Offset right behind the font; cbWndExtra must cover both slots.
constexpr int kValueSlot = sizeof(LONG_PTR);

void Paint(HWND gauge) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(gauge, &paint);
    RECT client;
    GetClientRect(gauge, &client);
    auto* font = reinterpret_cast<HFONT>(GetWindowLongPtrW(gauge, kFontSlot));
    const int percent = static_cast<int>(GetWindowLongPtrW(gauge, kValueSlot));
    const COLORREF background = Rgb(frontend::kGaugeBackground);
    const COLORREF bar = Rgb(frontend::kGaugeBar);
    FillSolid(dc, client, background);
    HBRUSH border = CreateSolidBrush(Rgb(frontend::kGaugeBorder));
    FrameRect(dc, &client, border);
    DeleteObject(border);
    RECT inner = client;
    InflateRect(&inner, -1, -1);
    RECT filled = inner;
    filled.right = inner.left + frontend::GaugeBarWidth(inner.right - inner.left, percent);
    FillSolid(dc, filled, bar);
    // Over the bar the text takes the background colour, elsewhere the bar's.
    const std::wstring text = Wide(frontend::GaugeText(percent));
    const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    // The clip is saved and restored between the two passes; excluding the bar from a clip already
    // cut down to it would leave nothing for the second text. Both passes use the same rectangle,
    // so the letters meet at the bar's edge.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, filled.left, filled.top, filled.right, filled.bottom);
    DrawLabel(dc, text, inner, font, background, format);
    RestoreDC(dc, saved);
    ExcludeClipRect(dc, filled.left, filled.top, filled.right, filled.bottom);
    DrawLabel(dc, text, inner, font, bar, format);
    EndPaint(gauge, &paint);
}

LRESULT CALLBACK GaugeProc(HWND gauge, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kGaugeSetValue: {
            const int value = frontend::ClampPercent(static_cast<int>(wParam));
            // Setting the same value again causes no repaint.
            if (GetWindowLongPtrW(gauge, kValueSlot) != value) {
                SetWindowLongPtrW(gauge, kValueSlot, value);
                InvalidateRect(gauge, nullptr, FALSE);
            }
            return 0;
        }
        case kGaugeGetValue:
            return GetWindowLongPtrW(gauge, kValueSlot);
        case WM_SETFONT:
            // Only the handle is kept, so the font must outlive its use here.
            SetWindowLongPtrW(gauge, kFontSlot, static_cast<LONG_PTR>(wParam));
            return 0;
        case WM_PAINT:
            Paint(gauge);
            return 0;
        case WM_ERASEBKGND:
            // Paint covers the whole client area, so erasing first would only flicker.
            return 1;
        default:
            return DefWindowProcW(gauge, message, wParam, lParam);
    }
}

}  // namespace

HWND CreateGauge(HWND parent, int id, DWORD style) {
    auto* instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE));
    // Runs once; a failed registration is remembered and later calls return null too.
    static const bool registered = [instance] {
        WNDCLASSEXW gauge{};
        gauge.cbSize = sizeof(gauge);
        gauge.lpfnWndProc = GaugeProc;
        // Windows fills these bytes with zero, so a new gauge stands at 0 percent.
        gauge.cbWndExtra = 2 * sizeof(LONG_PTR);
        gauge.hInstance = instance;
        gauge.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        gauge.lpszClassName = kGaugeClass;
        return RegisterClassExW(&gauge) != 0;
    }();
    if (!registered) {
        return nullptr;
    }
    return CreateWindowExW(0, kGaugeClass, L"", style, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
}

}  // namespace quillow::win
