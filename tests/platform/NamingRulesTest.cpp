// The naming rules a folder's file system is taken to have, and the names
// they refuse.
#include <gtest/gtest.h>

#include <string>

#include "platform/NamingRules.h"
#include "TestSupport.h"

namespace {

using namespace quillow::platform;

// Each name goes through both rule sets, so a row whose two results differ marks what the Windows
// rules change.
TEST(NamingRules, CheckNameByTheRules) {
    const NamingRules posix{};
    // The rows and the key checks below need all three on: case folding, the Windows character set
    // and lengths in UTF-16 units.
    const NamingRules windows{true, true, true};
    const std::string cyrillic200(200, 'x');
    // Falls on both sides of the limit of 255: too long where bytes count, short enough where
    // UTF-16 units do.
    std::string cyrillicLong;
    for (int i = 0; i < 200; ++i) cyrillicLong += "ж";  // 400 bytes, 200 UTF-16 units
    const struct {
        std::string name;
        RenameStatus posix;
        // The rows with the four-byte character find the exact limit in units: 2 + 253 is 255 and
        // passes, 2 + 254 is 256 and does not. In bytes both are over, at 257 and 258.
        RenameStatus windows;
    } cases[] = {
        {"Хор - Весна.mp3", RenameStatus::Renamed, RenameStatus::Renamed},
        {"Хор: \"Весна\".mp3", RenameStatus::Renamed, RenameStatus::NameNotAllowed},
        {"What?.mp3", RenameStatus::Renamed, RenameStatus::NameNotAllowed},
        {"a\tb.mp3", RenameStatus::Renamed, RenameStatus::NameNotAllowed},
        {"a\\b|c*<>.mp3", RenameStatus::Renamed, RenameStatus::NameNotAllowed},
        {"a/b.mp3", RenameStatus::NameNotAllowed, RenameStatus::NameNotAllowed},
        {"", RenameStatus::NameNotAllowed, RenameStatus::NameNotAllowed},
        {"..", RenameStatus::NameNotAllowed, RenameStatus::NameNotAllowed},
        {std::string(255, 'x'), RenameStatus::Renamed, RenameStatus::Renamed},
        {std::string(256, 'x'), RenameStatus::NameTooLong, RenameStatus::NameTooLong},
        {cyrillicLong, RenameStatus::NameTooLong, RenameStatus::Renamed},
        {"\xF0\x9F\x8E\xB5" + std::string(253, 'x'), RenameStatus::NameTooLong,
         RenameStatus::Renamed},
        {"\xF0\x9F\x8E\xB5" + std::string(254, 'x'), RenameStatus::NameTooLong,
         RenameStatus::NameTooLong},  // a pair: two units
    };
    for (const auto& c : cases) {
        // Keeps the long names out of the trace. The cut counts bytes, so 30 of them show 15
        // Cyrillic letters.
        SCOPED_TRACE(c.name.substr(0, 30));
        EXPECT_EQ(CheckName(posix, c.name), c.posix);
        EXPECT_EQ(CheckName(windows, c.name), c.windows);
    }
    // The names differ in Cyrillic and in Latin letters, so folding ASCII alone would not make the
    // keys equal.
    EXPECT_EQ(NameKey(windows, "Шар.MP3"), NameKey(windows, "шар.mp3"));
    EXPECT_NE(NameKey(posix, "Шар.MP3"), NameKey(posix, "шар.mp3"));
}

TEST(NamingRules, FileSystemTypes) {
    const struct {
        const char* type;
        // Options can overturn what the type implies: mapposix or mapchars lifts the character
        // limits, and nocase makes ntfs3 fold case.
        const char* options;
        // A file system name padded with spaces to eight characters, which tells apart the file
        // systems that share the type fuseblk. Empty means it could not be had.
        const char* boot;
        bool foldsCase;
        bool windowsCharacters;
        bool utf16Length;
        // Separate from foldsCase: ext4 and plain ntfs3 both expect no folding, but only for ntfs3
        // does the type settle it.
        bool caseKnown;
    } cases[] = {
        {"ext4", "rw", "", false, false, false, false},
        {"vfat", "rw,shortname=mixed", "", true, true, true, true},
        {"exfat", "rw", "", true, true, true, true},
        {"cifs", "rw,vers=3.1.1", "", true, true, true, true},
        {"cifs", "rw,mapposix", "", true, false, true, true},
        {"smb3", "rw,mapchars", "", true, false, true, true},
        {"ntfs3", "rw", "", false, false, true, true},
        {"ntfs3", "rw,nocase", "", true, false, true, true},
        {"fuseblk", "rw", "EXFAT   ", true, true, true, true},
        // ntfs-3g takes at most 255 bytes of UTF-8, whatever it stores.
        {"fuseblk", "rw", "NTFS    ", false, false, false, false},
        {"fuseblk.exfat", "rw", "", true, true, true, true},
        {"fuseblk.ntfs-3g", "rw", "", false, false, false, false},
        {"fuse.sshfs", "rw", "", false, false, false, false},
        // Neither the device (not readable as a user) nor the type tells:
        // the strictest rules, said to be assumed.
        {"fuseblk", "rw", "", true, true, true, true},
        {"fuse", "rw", "", true, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.options + " " + c.boot);
        // Starts false, so a row expecting true passes only if the call sets it.
        bool caseKnown = false;
        const NamingRules rules = detail::RulesOfType(c.type, c.options, c.boot, caseKnown);
        EXPECT_EQ(rules.foldsCase, c.foldsCase);
        EXPECT_EQ(rules.windowsCharacters, c.windowsCharacters);
        EXPECT_EQ(rules.utf16Length, c.utf16Length);
        EXPECT_EQ(caseKnown, c.caseKnown);
        // Rules are assumed only for a type that begins with "fuse", has no dot and comes with no
        // boot name. So bare "fuseblk" is assumed, while "fuseblk.exfat" and "fuseblk" with
        // "EXFAT" are not.
        EXPECT_EQ(rules.assumed, std::string(c.type).find('.') == std::string::npos &&
                                     std::string(c.type).rfind("fuse", 0) == 0 &&
                                     std::string(c.boot).empty());
    }
}

// A folder on the usual case-sensitive file system: letter case is looked
// up, not assumed; the query changes nothing.
TEST(NamingRules, CaseLookedUpOnThePlainFileSystem) {
    quillow::test::TempFolder folder;
    quillow::test::WriteFile(folder / "Song.mp3", "x");
    const NamingRules rules = FolderNamingRules(folder.path(), {"Song.mp3"});
    // Holds only where the temporary folder lies on a case-sensitive file system.
    EXPECT_FALSE(rules.foldsCase);
    // Comparing the whole listing catches a leftover probe file as well as a renamed song.
    EXPECT_EQ(quillow::test::AllEntries(folder.path()), (std::set<std::string>{"Song.mp3"}));
}

}  // namespace
