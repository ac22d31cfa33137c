#pragma once
// Drawing shared by the two windows: bitmaps and icons from the front end's
// pictures, the flat button, the radio mark, etched lines and fonts.
#include <windows.h>

#include <string>

#include "frontend/Layout.h"
#include "frontend/Pictures.h"

namespace quillow::win {

// Pixels at 96 dpi scaled to the window's dots per inch.
inline int Scale(int value, UINT dpi) { return MulDiv(value, static_cast<int>(dpi), 96); }
RECT ScaleRect(const frontend::Rect& place, UINT dpi);

// Corrects the frame where the system's frame differs from what was asked
// for it, so that the client area has exactly this size.
void FitClientArea(HWND window, int width, int height);

// Windows colour values of the layout.
inline COLORREF Rgb(frontend::Color color) { return RGB(color.r, color.g, color.b); }

// Tahoma with the Cyrillic character set; `pixelHeight` is the character
// height at 96 dpi.
HFONT MakeFont(const frontend::Font& font, UINT dpi);

// A top-down 32-bit bitmap of a picture (alpha premultiplied, for AlphaBlend).
HBITMAP MakeBitmap(const frontend::RgbaImage& picture);
HICON MakeIcon(const frontend::RgbaImage& picture);

void FillSolid(HDC dc, const RECT& area, COLORREF color);
// The picture repeated over `area`, its first copy at the area's top left.
void FillTiled(HDC dc, const RECT& area, HBITMAP tile);
// A lowered etched line: shadow, then light, one pixel each.
void VerticalEtch(HDC dc, int x, int top, int bottom);
void HorizontalEtch(HDC dc, int left, int right, int y);
// An ellipse outline whose pen lies inside `bounds`.
void EllipseOutline(HDC dc, const RECT& bounds, COLORREF color, int penWidth);

// Text in a colour, transparent over what lies below; `format` as DrawTextW.
void DrawLabel(HDC dc, const std::wstring& text, RECT place, HFONT font, COLORREF color,
               UINT format = DT_LEFT | DT_TOP | DT_NOPREFIX | DT_NOCLIP);

// `prefix` as DrawTextW takes it: DT_NOPREFIX for a text without an
// accelerator, 0 or DT_HIDEPREFIX for a marked one.
void DrawFlatButton(HDC dc, const RECT& place, const std::wstring& text, HFONT font, bool pressed,
                    bool enabled, UINT dpi, bool focused = false, UINT prefix = DT_NOPREFIX);
// The round mark of a radio button, vertically centred in `place` at its left.
void DrawRadioMark(HDC dc, const RECT& place, bool selected, bool focused, UINT dpi);
// The part of a window's scene bitmap under a child control.
void CopyScene(HDC dc, HBITMAP scene, HWND control, const RECT& itemRect);

}  // namespace quillow::win
