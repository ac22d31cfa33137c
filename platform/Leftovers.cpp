// The names and marks an interrupted rename leaves, common to every system.
#include <cstdint>

#include "platform/FileSystem.h"
#include "platform/Leftovers.h"
#include "platform/ReadOnlyFile.h"

namespace quillow::platform {

std::string RecoveryName(const std::string& newName, std::size_t maxBytes) {
    std::size_t keep = newName.size();
    if (keep + kRecoverySuffix.size() > maxBytes) {
        keep = maxBytes > kRecoverySuffix.size() ? maxBytes - kRecoverySuffix.size() : 0;
        // Never inside a UTF-8 sequence: back off its continuation bytes.
        while (keep > 0 && (static_cast<unsigned char>(newName[keep]) & 0xC0) == 0x80) --keep;
    }
    return newName.substr(0, keep) + std::string(kRecoverySuffix);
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
