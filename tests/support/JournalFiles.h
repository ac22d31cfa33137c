#pragma once
// Run files of the journal made by hand: what a power cut or another
// program leaves in the state folder.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/FolderIdentity.h"
#include "platform/JournalFormat.h"
#include "platform/StateFolder.h"
#include "support/TempFolder.h"

namespace quillow::test {

// The path a run of `folder` with `token` started at `startNs` has its file at.
inline std::string RunFileFor(const std::string& folder, const std::string& token,
                              long long startNs = 1) {
    platform::FolderIdentity identity;
    EXPECT_TRUE(platform::IdentifyFolder(folder, identity)) << folder;
    const std::filesystem::path journal =
        std::filesystem::u8path(platform::StateFolder()) / "journal";
    std::filesystem::create_directories(journal);
    char start[24];
    std::snprintf(start, sizeof start, "%020lld", startNs);
    return Utf8Of(journal / std::filesystem::u8path(identity.Key() + "-" + start + "-" + token + ".run"));
}

// The run file of a run of `folder` with `token` that holds its header and
// `lines` after it: with none, what a power cut leaves of a run whose later
// lines had not reached the disk.
inline std::string WriteRunFile(const std::string& folder, const std::string& token,
                                const std::string& lines = {}, long long startNs = 1) {
    platform::FolderIdentity identity;
    EXPECT_TRUE(platform::IdentifyFolder(folder, identity)) << folder;
    const std::string path = RunFileFor(folder, token, startNs);
    WriteFile(path, platform::journal::HeaderLines(token, startNs,
                                                   platform::RunAction::Transliterate,
                                                   identity.canonicalPath, identity.volume,
                                                   identity.pathInVolume) +
                        lines);
    return path;
}

}  // namespace quillow::test
