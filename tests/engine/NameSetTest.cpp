// The compact set of a simulated folder's names: found as they are and by
// the file system's key, through renames that reclaim the removed names'
// room many times over.
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "engine/NameSet.h"

namespace {

using quillow::NameSet;

std::set<std::string> All(const NameSet& names) {
    std::set<std::string> all;
    names.ForEach([&all](std::string_view name) { all.emplace(name); });
    return all;
}

TEST(NameSet, FindsNamesAsTheyAreAndByTheFileSystemsKey) {
    quillow::platform::NamingRules folding;
    folding.foldsCase = true;
    quillow::platform::NamingRules ascii = folding;
    ascii.foldsAsciiOnly = true;
    const struct {
        const char* what;
        quillow::platform::NamingRules rules;
        std::size_t holdersOfOtherCase;  // of "ПЕСНЯ.MP3" beside "песня.mp3"
        std::size_t holdersOfLatin;      // of "A.MP3" beside "a.mp3"
    } rows[] = {
        {"bytes", {}, 0, 0},
        {"folded", folding, 1, 1},
        {"ASCII folded only (Linux's vfat)", ascii, 0, 1},
    };
    for (const auto& row : rows) {
        NameSet names(row.rules);
        names.Add("песня.mp3");
        names.Add("a.mp3");
        names.Add("a.mp3");  // once
        EXPECT_EQ(All(names), (std::set<std::string>{"a.mp3", "песня.mp3"})) << row.what;
        EXPECT_TRUE(names.Contains("песня.mp3")) << row.what;
        EXPECT_FALSE(names.Contains("ПЕСНЯ.MP3")) << row.what;
        EXPECT_EQ(names.Holders("ПЕСНЯ.MP3"), row.holdersOfOtherCase) << row.what;
        EXPECT_EQ(names.Holders("A.MP3"), row.holdersOfLatin) << row.what;
        EXPECT_EQ(names.Holders("a.mp3"), 1u) << row.what;
        EXPECT_TRUE(names.Remove("a.mp3")) << row.what;
        EXPECT_FALSE(names.Remove("a.mp3")) << row.what;
        EXPECT_EQ(names.Holders("a.mp3"), 0u) << row.what;
    }
}

// A run renames every name, many times: what stays is exactly what a
// plain set would hold, whatever room was reclaimed on the way.
TEST(NameSet, RenamesThatReclaimRoomKeepEveryName) {
    NameSet names;
    names.Reserve(100, 1000);
    std::set<std::string> expected;
    for (int i = 0; i < 100; ++i) {
        names.Add("song " + std::to_string(i) + ".mp3");
        expected.insert("song " + std::to_string(i) + ".mp3");
    }
    for (int round = 0; round < 30; ++round) {
        for (int i = 0; i < 100; ++i) {
            const std::string from = (round == 0 ? "song " : "r" + std::to_string(round - 1) + " ") +
                                     std::to_string(i) + ".mp3";
            const std::string to = "r" + std::to_string(round) + " " + std::to_string(i) + ".mp3";
            ASSERT_TRUE(names.Remove(from)) << from;
            names.Add(to);
            expected.erase(from);
            expected.insert(to);
        }
        ASSERT_EQ(All(names), expected) << round;
    }
    for (const std::string& name : expected) EXPECT_EQ(names.Holders(name), 1u) << name;
}

}  // namespace
