#include "WinText.h"

#include <windows.h>

#include "platform/Utf8.h"

namespace quillow::win {

std::wstring Wide(std::string_view text) {
    std::wstring wide;
    if (platform::ToUtf16(text, wide)) {
        return wide;
    }
    // Not a name the file system gave (or holding a zero): shown with
    // replacement signs, which is all a label can do with it.
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    wide.assign(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string Narrow(std::wstring_view text) { return platform::FromUtf16(text); }

std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

}  // namespace quillow::win
