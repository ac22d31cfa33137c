#pragma once
// What both windows built from a layout table share: the Tab order and the
// accelerators the table gives, the keyboard rules of a radio pair and of a
// flat push button, centring, and the marked texts of the accelerators.
#include <windows.h>

#include <string>

#include "frontend/Layout.h"

namespace quillow::win {

// The child window id of a role; 0 for a role that is no window of its own.
using IdOfRole = int (*)(frontend::Role);

// Puts the children in the table's Tab order (the dialog manager follows
// the z-order); a control with a place in it is a tab stop, except the
// unselected button of a radio pair.
void ApplyTabOrder(HWND window, const frontend::WindowLayout& layout, IdOfRole idOf);

// A radio pair as the platform has it: the arrow keys select the other
// button and move the focus there (its owner hears BN_CLICKED).
void FollowRadioPairRule(HWND radio, int partnerId);

// Enter presses a focused flat push button as Space does.
void FollowButtonKeys(HWND button);

// Selects the one button of a pair that is a tab stop.
void SetPairTabStop(HWND selected, HWND other);

// The control whose accelerator is `character` (letter case ignored); null
// when none.
const frontend::Control* FindAccelerator(const frontend::WindowLayout& layout,
                                         wchar_t character);

// A control's text with its accelerator marked by "&", for DrawTextW.
std::wstring MarkedWide(const frontend::Control& control);
// DT_HIDEPREFIX while the window hides its accelerators (the platform shows
// them once Alt is pressed), else 0.
UINT PrefixFormat(HWND window);

// Moves `window` so that its frame is centred on `area` (screen pixels).
void CentreOn(HWND window, const RECT& area);
// The work area of the monitor that holds `window`.
RECT WorkAreaOf(HWND window);

}  // namespace quillow::win
