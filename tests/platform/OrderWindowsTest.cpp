// Order of the listing on Windows: the locale's collation with letter case
// ignored, as CompareStringEx compares, ties by UTF-16 code units.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/Utf8.h"
#include "platform/windows/WindowsInternals.h"

namespace {

using quillow::platform::CollationLocaleName;
using quillow::platform::SortFolderNames;
using quillow::platform::detail::SortFolderNamesIn;
using quillow::platform::ToUtf16;
using Names = std::vector<std::string>;

// Sorts every ordering of `names` under `locale` and expects `expected`.
void ExpectOrderFromEveryPermutation(Names names, const Names& expected,
                                     const std::wstring& locale) {
    std::sort(names.begin(), names.end());
    do {
        Names sorted = names;
        SortFolderNamesIn(sorted, locale);
        ASSERT_EQ(sorted, expected);
    } while (std::next_permutation(names.begin(), names.end()));
}

TEST(SortFolderNamesWindows, LetterCaseIgnoredInEveryLocale) {
    for (const wchar_t* locale : {L"en-US", L"ru-RU", L"de-DE", L""}) {
        SCOPED_TRACE(quillow::platform::FromUtf16(locale));
        ExpectOrderFromEveryPermutation({"Cat.mp3", "bee.mp3", "Ant.mp3"},
                                        {"Ant.mp3", "bee.mp3", "Cat.mp3"}, locale);
        // "ё" is "е" with a mark: "ёж" goes before "Ель".
        ExpectOrderFromEveryPermutation({"Яблоко.mp3", "ёж.mp3", "Ель.mp3", "ветер.mp3"},
                                        {"ветер.mp3", "ёж.mp3", "Ель.mp3", "Яблоко.mp3"}, locale);
    }
}

TEST(SortFolderNamesWindows, AgreesWithCompareStringEx) {
    // The order comes from sort keys; CompareStringEx with the same flags
    // must never put a later name before an earlier one.
    const Names names = {"b.mp3",   "B.mp3",     "a b.mp3",   "a-b.mp3",   "ab.mp3",   "a_b.mp3",
                         "10.mp3",  "9.mp3",     "é.mp3",     "e.mp3",     "f.mp3",    "Жук.mp3",
                         "жук.mp3", "zebra.mp3", "äpple.mp3", "co-op.mp3", "coop.mp3", "Ωmega.mp3"};
    for (const wchar_t* locale : {L"en-US", L"ru-RU", L"sv-SE"}) {
        SCOPED_TRACE(quillow::platform::FromUtf16(locale));
        Names sorted = names;
        SortFolderNamesIn(sorted, locale);
        for (std::size_t i = 1; i < sorted.size(); ++i) {
            std::wstring a;
            std::wstring b;
            ASSERT_TRUE(ToUtf16(sorted[i - 1], a));
            ASSERT_TRUE(ToUtf16(sorted[i], b));
            EXPECT_NE(::CompareStringEx(locale, LINGUISTIC_IGNORECASE, a.c_str(), -1, b.c_str(), -1,
                                        nullptr, nullptr, 0),
                      CSTR_GREATER_THAN)
                << sorted[i - 1] << " before " << sorted[i];
        }
    }
}

TEST(SortFolderNamesWindows, NamesTheCollatorCallsEqualGoByCodeUnits) {
    // Case-only twins (a case-sensitive folder can hold both) are ordered by
    // their UTF-16 code units: "E" (U+0045) before "e" (U+0065).
    ExpectOrderFromEveryPermutation({"e.mp3", "E.mp3", "f.mp3", "F.mp3"},
                                    {"E.mp3", "e.mp3", "F.mp3", "f.mp3"}, L"en-US");
}

TEST(SortFolderNamesWindows, NamesThatAreNotUtf8HaveOneRepeatableOrder) {
    // Such names cannot come from a listing; they still sort, totally.
    Names names = {"\xff.mp3", "a.mp3", "\xfe.mp3", "\xef\xbf\xbd.mp3", "я.mp3"};
    Names sorted = names;
    SortFolderNamesIn(sorted, L"en-US");
    std::sort(names.begin(), names.end());
    do {
        Names again = names;
        SortFolderNamesIn(again, L"en-US");
        ASSERT_EQ(again, sorted);
    } while (std::next_permutation(names.begin(), names.end()));
}

TEST(SortFolderNamesWindows, UsesTheUserDefaultLocale) {
    const std::string locale = CollationLocaleName();
    ASSERT_FALSE(locale.empty());
    std::wstring wide;
    ASSERT_TRUE(ToUtf16(locale, wide));
    Names names = {"zebra.mp3", "Abba.mp3", "äpple.mp3", "ветер.mp3", "B.mp3", "b.mp3"};
    Names byName = names;
    SortFolderNames(names);
    SortFolderNamesIn(byName, wide);
    EXPECT_EQ(names, byName) << "user default locale " << locale;
}

}  // namespace
