#pragma once
// The core's UTF-8 texts and the UTF-16 of the window system.
#include <windows.h>

#include <string>
#include <string_view>

namespace quillow::win {

// Names keep every unit: a lone surrogate of a file name comes back as it went.
std::wstring Wide(std::string_view text);
std::string Narrow(std::wstring_view text);

// The text of a window or control, whole.
std::wstring WindowText(HWND window);

}  // namespace quillow::win
