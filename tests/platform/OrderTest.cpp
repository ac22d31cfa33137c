#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "TestSupport.h"

namespace {

using quillow::platform::CollationLocaleName;
using quillow::platform::SortFolderNames;
using quillow::test::LocaleSetting;
using Names = std::vector<std::string>;

struct LocaleCase {
    const char* lcAll;
    const char* lcCollate;
    const char* lang;
    const char* expected;
};

TEST(CollationLocaleName, FirstSetVariableWithoutCodesetOrModifier) {
    const LocaleCase cases[] = {
        {"ru_RU.UTF-8", "de_DE.UTF-8", "en_US.UTF-8", "ru_RU"},
        {nullptr, "de_DE@euro", "en_US.UTF-8", "de_DE"},
        {nullptr, nullptr, "sv_SE.ISO-8859-1", "sv_SE"},
        {"", "", "fr_FR", "fr_FR"},  // empty counts as unset
        {"C", nullptr, "ru_RU.UTF-8", ""},
        {"POSIX", nullptr, nullptr, ""},
        {"C.UTF-8", nullptr, nullptr, ""},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const LocaleCase& c : cases) {
        LocaleSetting setting(c.lcAll, c.lcCollate, c.lang);
        EXPECT_EQ(CollationLocaleName(), c.expected)
            << "LC_ALL=" << (c.lcAll ? c.lcAll : "(unset)")
            << " LC_COLLATE=" << (c.lcCollate ? c.lcCollate : "(unset)")
            << " LANG=" << (c.lang ? c.lang : "(unset)");
    }
}

// Sorts every ordering of `names` and expects `expected` each time: the
// order must not depend on where the names came from.
void ExpectOrderFromEveryPermutation(Names names, const Names& expected) {
    std::sort(names.begin(), names.end());
    do {
        Names sorted = names;
        SortFolderNames(sorted);
        ASSERT_EQ(sorted, expected);
    } while (std::next_permutation(names.begin(), names.end()));
}

TEST(SortFolderNames, LetterCaseIgnoredInEveryLocale) {
    for (const char* locale : {"C", "en_US.UTF-8", "ru_RU.UTF-8", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        LocaleSetting setting(locale);
        ExpectOrderFromEveryPermutation({"Cat.mp3", "bee.mp3", "Ant.mp3"},
                                        {"Ant.mp3", "bee.mp3", "Cat.mp3"});
    }
}

TEST(SortFolderNames, FollowsTheLocale) {
    // Russian puts Cyrillic before Latin; the root order puts Latin first.
    // Swedish sorts "ä" after "z"; English sorts it with "a".
    struct Case {
        const char* locale;
        Names expected;
    };
    const Case cases[] = {
        {"ru_RU.UTF-8", {"ветер.mp3", "яблоко.mp3", "Abba.mp3", "zebra.mp3"}},
        {"en_US.UTF-8", {"Abba.mp3", "zebra.mp3", "ветер.mp3", "яблоко.mp3"}},
        {"C", {"Abba.mp3", "zebra.mp3", "ветер.mp3", "яблоко.mp3"}},
        {"sv_SE.UTF-8", {"zebra.mp3", "äpple.mp3"}},
        {"en_US.UTF-8", {"äpple.mp3", "zebra.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        LocaleSetting setting(c.locale);
        ExpectOrderFromEveryPermutation(c.expected, c.expected);
    }
    // LC_COLLATE decides when LC_ALL is unset, before LANG.
    LocaleSetting setting(nullptr, "ru_RU.UTF-8", "en_US.UTF-8");
    ExpectOrderFromEveryPermutation({"b.mp3", "в.mp3"}, {"в.mp3", "b.mp3"});
}

TEST(SortFolderNames, AccentsDifferButNamesTheCollatorCallsEqualGoByBytes) {
    LocaleSetting setting("en_US.UTF-8");
    // Secondary strength: accents count, letter case does not. Case-only
    // twins (possible on Linux) and names differing by an ignorable soft
    // hyphen are ordered by their bytes.
    ExpectOrderFromEveryPermutation({"e.mp3", "é.mp3", "E.mp3", "É.mp3", "f.mp3"},
                                    {"E.mp3", "e.mp3", "É.mp3", "é.mp3", "f.mp3"});
    ExpectOrderFromEveryPermutation({"a\u00adb.mp3", "ab.mp3", "AB.mp3"},
                                    {"AB.mp3", "ab.mp3", "a\u00adb.mp3"});
}

TEST(SortFolderNames, NamesThatAreNotUtf8HaveOneRepeatableOrder) {
    LocaleSetting setting("ru_RU.UTF-8");
    // Each ill-formed sequence collates as U+FFFD (after the letters), so
    // the last three names are equal to the collator and their bytes decide.
    ExpectOrderFromEveryPermutation({"\xff.mp3", "a.mp3", "\xfe.mp3", "я.mp3", "\xef\xbf\xbd.mp3"},
                                    {"я.mp3", "a.mp3", "\xef\xbf\xbd.mp3", "\xfe.mp3", "\xff.mp3"});
}

}  // namespace
