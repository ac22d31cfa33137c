// The names and marks an interrupted rename leaves, common to every system.
#include <algorithm>
#include <cstdint>

#include "platform/FileSystem.h"
#include "platform/Leftovers.h"
#include "platform/ReadOnlyFile.h"

namespace quillow::platform {

// A name too long for the suffix is cut before its extension.
std::string RecoveryName(const std::string& newName, std::size_t maxBytes) {
    if (newName.size() + kRecoverySuffix.size() <= maxBytes) {
        return newName + std::string(kRecoverySuffix);
    }
    const std::size_t room = maxBytes > kRecoverySuffix.size() ? maxBytes - kRecoverySuffix.size() : 0;
    // The name is cut before its extension, which stays: a file recovered
    // under the cut name is still the kind of file it was.
    const std::size_t dot = newName.rfind('.');
    const std::string extension = dot != std::string::npos && dot > 0 && newName.size() - dot < room
                                      ? newName.substr(dot)
                                      : std::string();
    std::size_t keep = std::min(room - extension.size(), newName.size());
    // Never inside a UTF-8 sequence: back off its continuation bytes.
    while (keep > 0 && (static_cast<unsigned char>(newName[keep]) & 0xC0) == 0x80) --keep;
    return newName.substr(0, keep) + extension + std::string(kRecoverySuffix);
}

namespace detail {

bool IsRecoveryName(std::string_view name) {
    return name.size() > kRecoverySuffix.size() &&
           name.compare(name.size() - kRecoverySuffix.size(), kRecoverySuffix.size(),
                        kRecoverySuffix) == 0;
}

PlaceholderKind PlaceholderKindOf(const std::string& path) {
    ReadOnlyFile file;
    std::uint64_t size = 0;
    if (!file.Open(path) || !file.Size(size)) return PlaceholderKind::NotOne;
    if (size == 0) return PlaceholderKind::Empty;
    if (size != kPlaceholderContent.size()) return PlaceholderKind::NotOne;
    std::string content(kPlaceholderContent.size(), '\0');
    if (file.ReadAt(0, content.data(), content.size()) !=
        static_cast<std::int64_t>(content.size())) {
        return PlaceholderKind::NotOne;
    }
    return content == kPlaceholderContent ? PlaceholderKind::Marked : PlaceholderKind::NotOne;
}

}  // namespace detail

}  // namespace quillow::platform
