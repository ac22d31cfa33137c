// Order of the listed names: the user's collation with letter case ignored,
// made total by the bytes of the names.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include "platform/FileSystem.h"
#include "platform/posix/CollationData.h"

namespace quillow::platform {

std::string CollationLocaleName() {
    // POSIX precedence for the collation category; an empty variable counts
    // as unset.
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0') continue;
        std::string name(value);
        name = name.substr(0, name.find_first_of(".@"));
        if (name == "C" || name == "POSIX") return {};
        return name;
    }
    return {};
}

void SortFolderNames(std::vector<std::string>& names) {
    // A list of one name is in order as it is: no collator, no collation
    // data read, which is most of a small run's start.
    if (names.size() < 2) return;
    const std::string localeName = CollationLocaleName();
    detail::UseBuiltInCollationData(localeName);
    const icu::Locale locale =
        localeName.empty() ? icu::Locale::getRoot() : icu::Locale(localeName.c_str());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !collator) {
        // Without collation data the order is still total and repeatable.
        std::sort(names.begin(), names.end());
        return;
    }
    collator->setStrength(icu::Collator::SECONDARY);

    // One sort key per name, all in one buffer, and the names sorted by
    // their numbers: twelve bytes a name beside its key, not a second copy
    // of the list. A name that is not valid UTF-8 is collated with U+FFFD in
    // place of each ill-formed sequence, its bytes breaking the tie.
    struct Entry {
        std::uint32_t index;
        std::uint32_t keyStart;
        std::uint32_t keyLength;
    };
    std::vector<Entry> entries;
    entries.reserve(names.size());
    // Keys run about one and a half times their names' bytes: reserved once,
    // and grown by a quarter (not doubled) when a list's keys run longer.
    std::vector<char> keys;
    std::size_t bytes = 0;
    for (const std::string& name : names) bytes += name.size();
    keys.reserve(bytes + bytes / 2 + 64);
    std::vector<UChar> text(64);
    for (std::size_t n = 0; n < names.size(); ++n) {
        const std::string& name = names[n];
        std::int32_t length = 0;
        status = U_ZERO_ERROR;
        u_strFromUTF8WithSub(text.data(), static_cast<std::int32_t>(text.size()), &length,
                             name.data(), static_cast<std::int32_t>(name.size()), 0xFFFD, nullptr,
                             &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            text.resize(static_cast<std::size_t>(length));
            status = U_ZERO_ERROR;
            u_strFromUTF8WithSub(text.data(), length, &length, name.data(),
                                 static_cast<std::int32_t>(name.size()), 0xFFFD, nullptr, &status);
        }
        if (U_FAILURE(status)) length = 0;  // longer than int32_t: collated as empty
        // Written straight into the buffer; a key longer than the room left
        // for it is asked for again with its full length.
        const std::size_t keyStart = keys.size();
        std::int32_t room = 128;
        std::int32_t keyLength = 0;
        for (;;) {
            if (keyStart + static_cast<std::size_t>(room) > keys.capacity()) {
                keys.reserve(keys.capacity() + keys.capacity() / 4 + static_cast<std::size_t>(room));
            }
            keys.resize(keyStart + static_cast<std::size_t>(room));
            keyLength = collator->getSortKey(
                text.data(), length, reinterpret_cast<std::uint8_t*>(keys.data() + keyStart), room);
            if (keyLength <= room) break;
            room = keyLength;
        }
        if (keyLength < 0) keyLength = 0;
        keys.resize(keyStart + static_cast<std::size_t>(keyLength));
        entries.push_back({static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(keyStart),
                           static_cast<std::uint32_t>(keyLength)});
    }
    // std::string_view compares as unsigned bytes, as sort keys and names need.
    const std::string_view all(keys.data(), keys.size());
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        const int c =
            all.substr(a.keyStart, a.keyLength).compare(all.substr(b.keyStart, b.keyLength));
        if (c != 0) return c < 0;
        return names[a.index] < names[b.index];
    });
    std::vector<char>().swap(keys);
    // The names into their places, each moved once along its cycle.
    std::vector<std::uint32_t> at(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) at[i] = entries[i].index;
    std::vector<Entry>().swap(entries);
    for (std::size_t start = 0; start < at.size(); ++start) {
        if (at[start] == start) continue;
        std::string carried = std::move(names[start]);
        std::size_t to = start;
        for (;;) {
            const std::size_t from = at[to];
            at[to] = static_cast<std::uint32_t>(to);
            if (from == start) {
                names[to] = std::move(carried);
                break;
            }
            names[to] = std::move(names[from]);
            to = from;
        }
    }
}

}  // namespace quillow::platform
