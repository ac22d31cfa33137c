/*
 * Builds a per-user folder path from the environment, without creating the folder.
 */
#include <windows.h>

#include "platform/StateFolder.h"
#include "platform/windows/WideText.h"

namespace quillow::platform {

std::string StateFolder() {
    wchar_t buffer[MAX_PATH * 2];
    const DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, MAX_PATH * 2);
    // Zero means unset or empty; a value that does not fit returns the size needed, not a copied
    // length.
    if (length == 0 || length >= MAX_PATH * 2) return {};
    return FromUtf16(std::wstring(buffer, length)) + "\\Quillow";
}

}  // namespace quillow::platform
