#pragma once
// Names that Windows gives to a device in every folder: a file renamed to
// "NUL.mp3" or "COM1.mp3" would be handed to the device instead.
#include <string_view>

namespace quillow::platform {

// Whether this system treats such names as devices.
constexpr bool DeviceNamesReserved() {
#ifdef _WIN32
    return true;
#else
    return false;
#endif
}

// Whether `name` (UTF-8) names a device on Windows: CON, PRN, AUX, NUL,
// COM0..COM9 or LPT0..LPT9 (the digit also as "¹", "²" or "³"), in any
// letter case, as the part before the first "." with trailing spaces and
// dots ignored ("nul.mp3", "COM¹ .txt", "AUX").
bool IsDeviceName(std::string_view name);

}  // namespace quillow::platform
