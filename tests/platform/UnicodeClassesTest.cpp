// The classes of characters that make a name read as another: one row per
// class, and on POSIX the whole table against the system's ICU (a newer
// Unicode may assign more, never take back).
#include "platform/UnicodeClasses.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "support/CharacterClasses.h"

#ifndef _WIN32
#include <unicode/uchar.h>
#endif

namespace quillow::platform {
namespace {

TEST(UnicodeClasses, OneRowPerClass) {
    for (const test::CharacterClass& c : test::kCharacterClasses) {
        EXPECT_EQ(IsInvisibleFormat(c.code), c.refused) << c.what;
        EXPECT_EQ(IsInvisibleFormat(c.code) || IsUnassignedOrPrivateUse(c.code), c.escaped)
            << c.what;
    }
    EXPECT_FALSE(IsInvisibleFormat(U'a'));
    EXPECT_FALSE(IsUnassignedOrPrivateUse(U'я'));
    EXPECT_FALSE(IsUnassignedOrPrivateUse(0));
}

#ifndef _WIN32
TEST(UnicodeClasses, AgreeWithTheSystemsUnicode) {
    std::size_t newerFormats = 0;
    for (char32_t code = 0; code <= 0x10FFFF; ++code) {
        if (code >= 0xD800 && code <= 0xDFFF) continue;  // no characters of UTF-8
        const auto hex = static_cast<std::uint32_t>(code);
        const auto type = static_cast<UCharCategory>(u_charType(static_cast<UChar32>(code)));
        const bool format = type == U_FORMAT_CHAR;
        const bool open = type == U_UNASSIGNED || type == U_PRIVATE_USE_CHAR;
        const bool tag = code >= 0xE0000 && code <= 0xE007F;
        const bool separator = code == 0x2028 || code == 0x2029;
        if (IsInvisibleFormat(code)) {
            ASSERT_TRUE(format || separator || (tag && open)) << std::hex << hex;
        } else if (format) {
            // Assigned after the table's version: unassigned there, so escaped.
            ASSERT_TRUE(IsUnassignedOrPrivateUse(code)) << std::hex << hex;
            ++newerFormats;
        }
        if (open) {
            ASSERT_TRUE(IsUnassignedOrPrivateUse(code) || tag) << std::hex << hex;
        }
        if (IsUnassignedOrPrivateUse(code) && !open) {
            // Only what a version after the table's (14.0) assigned.
            UVersionInfo age;
            u_charAge(static_cast<UChar32>(code), age);
            ASSERT_TRUE(age[0] > 14) << std::hex << hex;
        }
    }
    EXPECT_LT(newerFormats, 32u);
}
#endif

}  // namespace
}  // namespace quillow::platform
