#include <sys/stat.h>

#include "platform/NameTaken.h"

namespace quillow::platform {

bool NameTaken(const std::string& path, const std::string& file) {
    struct stat held {};
    // A name that cannot be looked up (too long, not allowed) is no other
    // file's: the rename tells why it fails.
    if (::lstat(path.c_str(), &held) != 0) return false;
    struct stat own {};
    if (::lstat(file.c_str(), &own) != 0) return true;
    return held.st_dev != own.st_dev || held.st_ino != own.st_ino;
}

}  // namespace quillow::platform
