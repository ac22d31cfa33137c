#include "platform/FolderIdentity.h"

#include <cstdint>
#include <cstdio>

namespace quillow::platform {

std::string FolderKeyOf(const std::string& volume, const std::string& pathInVolume) {
    // FNV-1a over the volume and the path, as every release has filed runs.
    std::uint64_t hash = 1469598103934665603ull;
    const auto add = [&hash](const std::string& text) {
        for (const char c : text) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ull;
        }
    };
    add(volume);
    add("\n");
    add(pathInVolume);
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string FolderIdentity::Key() const { return FolderKeyOf(volume, pathInVolume); }

}  // namespace quillow::platform
