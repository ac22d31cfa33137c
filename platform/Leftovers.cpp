// The names and marks an interrupted rename leaves, common to every system.
#include <algorithm>
#include <cstdint>

#include "platform/FileSystem.h"
#include "platform/Journal.h"
#include "platform/Leftovers.h"
#include "platform/ReadOnlyFile.h"

namespace quillow::platform {

// The text depends on the token alone, so HoldsMarkOf can rebuild it and compare byte for byte;
// changing the wording would leave placeholders of earlier runs unrecognised.
std::string PlaceholderContent(std::string_view token) {
    return "Quillow placeholder " + std::string(token) +
           ": this file holds a name while a file is renamed to it.\n";
}

std::string RecoveryName(const std::string& newName, std::string_view token, std::size_t maxBytes) {
    return detail::MarkedName(newName, kRecoveryMark, token, maxBytes);
}

namespace detail {

// Drawn at the first call and kept for the life of the process; the language makes that first call
// thread-safe.
const std::string& ProcessToken() {
    static const std::string token = NewRunToken();
    return token;
}

// Mark and token are kept whole and last, where TokenOfName looks for them. With maxBytes 255, a
// 250-byte name ending in ".flac" and a 24-byte tail keep 226 + 5 + 24 bytes.
std::string MarkedName(const std::string& name, std::string_view mark, std::string_view token,
                       std::size_t maxBytes) {
    if (name.size() + mark.size() + token.size() <= maxBytes) {
        std::string marked;
        marked.reserve(name.size() + mark.size() + token.size());
        return marked.append(name).append(mark).append(token);
    }
    const std::string tail = std::string(mark) + std::string(token);
    // The stem gives way, so that the name still tells what it stands for.
    const std::size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    // An extension that would leave no byte for the stem is dropped, and the cut then falls
    // anywhere in the name.
    if (extension.size() + tail.size() >= maxBytes) extension.clear();
    std::size_t keep = maxBytes > tail.size() + extension.size()
                           ? maxBytes - tail.size() - extension.size()
                           : 0;
    if (keep > name.size() - extension.size()) keep = name.size() - extension.size();
    // Never inside a UTF-8 sequence: back off its continuation bytes.
    while (keep > 0 && keep < name.size() &&
           (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) {
        // name[keep] is the first byte dropped: if it continues a character, that character's lead
        // byte must go too.
        --keep;
    }
    return name.substr(0, keep) + extension + tail;
}

bool HoldsMarkOf(const std::string& path, const std::vector<std::string>& tokens) {
    if (tokens.empty()) return false;
    ReadOnlyFile file;
    std::uint64_t size = 0;
    // Tokens share one length, so one size fits all and other files are refused unread.
    const std::size_t wanted = PlaceholderContent(tokens.front()).size();
    if (!file.Open(path) || !file.Size(size) || size != wanted) return false;
    std::string content(wanted, '\0');
    if (file.ReadAt(0, content.data(), content.size()) != static_cast<std::int64_t>(wanted)) {
        return false;
    }
    for (const std::string& token : tokens) {
        if (content == PlaceholderContent(token)) return true;
    }
    return false;
}

}  // namespace detail

}  // namespace quillow::platform
