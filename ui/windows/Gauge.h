#pragma once
// The progress gauge: a bar filled from the left and its centred "N %"
// text, drawn in the background colour over the bar and in the bar colour
// elsewhere. It keeps its value and font in its own window bytes, so that
// a run can repaint it alone and at once.
#include <windows.h>

namespace quillow::win {

// Its messages: set the value (WPARAM, clamped to 0..100; a change is
// painted at the gauge's next paint) and read it back.
constexpr UINT kGaugeSetValue = WM_USER + 1;
constexpr UINT kGaugeGetValue = WM_USER + 2;

// A gauge as a child of `parent`; its class is registered at the first call.
HWND CreateGauge(HWND parent, int id, DWORD style);

}  // namespace quillow::win
