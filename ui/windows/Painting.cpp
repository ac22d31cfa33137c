/*
 * Turns the front end's layout values and RGBA pictures into GDI objects, and draws the small
 * pieces that windows are composed of. Places are scaled from 96 dpi first, then the fills, etched
 * lines, labels and buttons are drawn into whatever device context the caller passes. The drawing
 * helpers put back the pens, brushes, colours and modes they change, so calls can follow one
 * another in any order. Fonts, bitmaps and icons returned from here belong to the caller.
 * CopyScene lets an owner-drawn child look transparent by copying its parent's prepared
 * background.
 */
#include "Painting.h"

#include <vector>

namespace quillow::win {

// Scales the width and height by themselves instead of the right and bottom edges, so controls of
// equal size stay equal wherever they stand. At 120 dpi a place with x 1 and width 1 ends at 1 + 1
// = 2, although Scale(2) alone gives 3.
RECT ScaleRect(const frontend::Rect& place, UINT dpi) {
    const int left = Scale(place.x, dpi);
    const int top = Scale(place.y, dpi);
    return {left, top, left + Scale(place.width, dpi), top + Scale(place.height, dpi)};
}

// Measures the real client area and adds the shortfall to the outer frame: with 400 wanted and 396
// found, the frame grows by 4. A client rectangle starts at 0,0, so its right and bottom are its
// size. An exact fit moves nothing.
void FitClientArea(HWND window, int width, int height) {
    RECT client;
    RECT frame;
    GetClientRect(window, &client);
    GetWindowRect(window, &frame);
    const int dx = width - client.right;
    const int dy = height - client.bottom;
    if (dx != 0 || dy != 0) {
        SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left + dx,
                     frame.bottom - frame.top + dy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

HFONT MakeFont(const frontend::Font& font, UINT dpi) {
    // A negative height asks for the character height, as the layout gives it.
    return CreateFontW(-Scale(font.pixelSize, dpi), 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, FALSE,
                       font.underline ? TRUE : FALSE, FALSE, RUSSIAN_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma");
}

namespace {

// Converts RGBA bytes to the blue, green, red, alpha order of a 32-bit DIB. Such rows need no
// padding, so one running index serves both buffers; `pixels` must hold width * height * 4 bytes.
// Returns null when the bitmap cannot be created.
HBITMAP MakeDib(const frontend::RgbaImage& picture, bool premultiply) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height;  // rows top to bottom
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr) {
        return nullptr;
    }
    auto* out = static_cast<std::uint8_t*>(bits);
    const std::size_t count = static_cast<std::size_t>(picture.width) * picture.height;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* in = &picture.pixels[i * 4];
        const unsigned alpha = in[3];
        auto channel = [&](std::uint8_t value) {
            // Multiplies by alpha / 255 and rounds to nearest: value 200 at alpha 128 gives (25600
            // + 127) / 255 = 100. Alpha 255 leaves the value as it is and alpha 0 gives 0.
            return premultiply ? static_cast<std::uint8_t>((value * alpha + 127) / 255) : value;
        };
        out[i * 4 + 0] = channel(in[2]);
        out[i * 4 + 1] = channel(in[1]);
        out[i * 4 + 2] = channel(in[0]);
        out[i * 4 + 3] = static_cast<std::uint8_t>(alpha);
    }
    return bitmap;
}

}  // namespace

HBITMAP MakeBitmap(const frontend::RgbaImage& picture) { return MakeDib(picture, true); }

// Uses the colours without premultiplying, unlike MakeBitmap, because an icon's colour bitmap
// takes straight alpha.
HICON MakeIcon(const frontend::RgbaImage& picture) {
    // A 32-bit colour bitmap carries its own alpha; the mask is unused but required.
    HBITMAP color = MakeDib(picture, false);
    HBITMAP mask = CreateBitmap(picture.width, picture.height, 1, 1, nullptr);
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = color;
    info.hbmMask = mask;
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect makes its own copies of both bitmaps, so these are deleted whether or not
    // it succeeded.
    DeleteObject(color);
    DeleteObject(mask);
    return icon;
}

// An opaque text call with no characters just paints its rectangle in the background colour, which
// saves creating a brush for each fill.
void FillSolid(HDC dc, const RECT& area, COLORREF color) {
    const COLORREF old = SetBkColor(dc, color);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &area, nullptr, 0, nullptr);
    SetBkColor(dc, old);
}

void FillTiled(HDC dc, const RECT& area, HBITMAP tile) {
    HBRUSH brush = CreatePatternBrush(tile);
    POINT oldOrigin;
    // A pattern brush is aligned to the context's brush origin, not to the filled area. Without
    // this the first tile would be cut wherever the area does not start on a tile boundary.
    SetBrushOrgEx(dc, area.left, area.top, &oldOrigin);
    FillRect(dc, &area, brush);
    SetBrushOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);
    DeleteObject(brush);
}

// Covers the columns x and x + 1 at any dpi; the row `bottom` itself is left out.
void VerticalEtch(HDC dc, int x, int top, int bottom) {
    FillSolid(dc, {x, top, x + 1, bottom}, Rgb(frontend::kEtchShadow));
    FillSolid(dc, {x + 1, top, x + 2, bottom}, Rgb(frontend::kEtchLight));
}

// Covers the rows y and y + 1, so a caller that wants the line at the very bottom of a place
// passes its bottom minus 2.
void HorizontalEtch(HDC dc, int left, int right, int y) {
    FillSolid(dc, {left, y, right, y + 1}, Rgb(frontend::kEtchShadow));
    FillSolid(dc, {left, y + 1, right, y + 2}, Rgb(frontend::kEtchLight));
}

void EllipseOutline(HDC dc, const RECT& bounds, COLORREF color, int penWidth) {
    HPEN pen = CreatePen(PS_INSIDEFRAME, penWidth, color);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // The null brush leaves the inside of the ellipse untouched.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Ellipse(dc, bounds.left, bounds.top, bounds.right, bounds.bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

// `place` is a copy, so a format that makes DrawTextW alter the rectangle does not reach the
// caller.
void DrawLabel(HDC dc, const std::wstring& text, RECT place, HFONT font, COLORREF color,
               UINT format) {
    HGDIOBJ oldFont = SelectObject(dc, font);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = SetTextColor(dc, color);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &place, format);
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
}

void DrawFlatButton(HDC dc, const RECT& place, const std::wstring& text, HFONT font, bool pressed,
                    bool enabled, UINT dpi, bool focused, UINT prefix) {
    FillSolid(dc, place, Rgb(frontend::kButtonFace));
    HBRUSH border = CreateSolidBrush(Rgb(frontend::kButtonBorder));
    FrameRect(dc, &place, border);
    DeleteObject(border);
    RECT textPlace = place;
    // A pressed button moves only its text, right and down; the face and border stay.
    if (pressed) {
        OffsetRect(&textPlace, Scale(1, dpi), Scale(1, dpi));
    }
    DrawLabel(dc, text, textPlace, font,
              Rgb(enabled ? frontend::kWindowWhite : frontend::kButtonDisabledText),
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | prefix);
    // DrawFocusRect inverts pixels, and a second call over the same place would erase the frame.
    // The face is refilled on each drawing, so the frame goes onto fresh pixels.
    if (focused) {
        RECT focus = place;
        InflateRect(&focus, -Scale(3, dpi), -Scale(3, dpi));
        DrawFocusRect(dc, &focus);
    }
}

void DrawRadioMark(HDC dc, const RECT& place, bool selected, bool focused, UINT dpi) {
    const int size = Scale(frontend::kRadioMarkSize, dpi);
    const int left = place.left + Scale(2, dpi);
    // Half the spare height goes above the mark: a size of 13 in a place 20 high starts 3 pixels
    // down.
    const int top = place.top + (place.bottom - place.top - size) / 2;
    HPEN rim = CreatePen(PS_SOLID, 1, Rgb(frontend::kRadioRim));
    HBRUSH face = CreateSolidBrush(Rgb(frontend::kRadioFace));
    HGDIOBJ oldPen = SelectObject(dc, rim);
    HGDIOBJ oldBrush = SelectObject(dc, face);
    Ellipse(dc, left, top, left + size, top + size);
    if (selected) {
        HBRUSH mark = CreateSolidBrush(Rgb(frontend::kRadioMark));
        SelectObject(dc, mark);
        SelectObject(dc, GetStockObject(NULL_PEN));
        // Keeps the dot in proportion to the circle. For a size of 13 the inset is 4 and the
        // ellipse runs from 4 to 10; the extra 1 makes up for the pixel that a shape drawn with
        // the null pen loses at its right and bottom.
        const int inset = size * 4 / 13;
        Ellipse(dc, left + inset, top + inset, left + size - inset + 1, top + size - inset + 1);
        // The dot's brush has to leave the context before it can be deleted.
        SelectObject(dc, oldBrush);
        DeleteObject(mark);
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(face);
    DeleteObject(rim);
    if (focused) {
        const int gap = Scale(2, dpi);
        RECT focus{left - gap, top - gap, left + size + gap, top + size + gap};
        DrawFocusRect(dc, &focus);
    }
}

// The scene is in the parent's client coordinates, so the control's screen rectangle is mapped
// there first. A control at 20,40 whose item starts at 0,0 copies from 20,40 of the scene. With no
// scene nothing is drawn.
void CopyScene(HDC dc, HBITMAP scene, HWND control, const RECT& itemRect) {
    if (scene == nullptr) {
        return;
    }
    RECT place;
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, scene);
    BitBlt(dc, itemRect.left, itemRect.top, itemRect.right - itemRect.left,
           itemRect.bottom - itemRect.top, source, place.left + itemRect.left,
           place.top + itemRect.top, SRCCOPY);
    // A bitmap can be selected into only one context at a time, so the scene is released for the
    // next use.
    SelectObject(source, old);
    DeleteDC(source);
}

}  // namespace quillow::win
