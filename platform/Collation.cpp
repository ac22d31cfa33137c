// Order of the listed names: the user's collation with letter case ignored,
// made total by the bytes of the names.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "platform/FileSystem.h"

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
    const std::string localeName = CollationLocaleName();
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

    // One sort key per name; a name that is not valid UTF-8 is collated with
    // U+FFFD in place of each ill-formed sequence, its bytes breaking the tie.
    struct Entry {
        std::string key;
        std::string name;
    };
    std::vector<Entry> entries;
    entries.reserve(names.size());
    for (std::string& name : names) {
        const icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(name));
        std::string key;
        const std::int32_t length = collator->getSortKey(text, nullptr, 0);
        if (length > 0) {
            key.resize(static_cast<std::size_t>(length));
            collator->getSortKey(text, reinterpret_cast<std::uint8_t*>(key.data()), length);
        }
        entries.push_back({std::move(key), std::move(name)});
    }
    // std::string compares as unsigned bytes, as sort keys and names need.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (const int c = a.key.compare(b.key); c != 0) return c < 0;
        return a.name < b.name;
    });
    for (std::size_t i = 0; i < entries.size(); ++i) names[i] = std::move(entries[i].name);
}

}  // namespace quillow::platform
