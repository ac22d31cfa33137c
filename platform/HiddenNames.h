#pragma once
// Whether the system hides a file whose name begins with ".": file managers
// and this program's own listing pass over such a file on POSIX systems;
// on Windows only an attribute hides a file, and a dot is an ordinary letter.

namespace quillow::platform {

constexpr bool LeadingDotHidesFile() {
#ifdef _WIN32
    return false;
#else
    return true;
#endif
}

}  // namespace quillow::platform
