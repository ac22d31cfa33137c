#pragma once
// The interrupted runs the recovery tests start from, on every system: a
// journal written as a killed run leaves it, the folder's files beside it.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileStamp.h"
#include "platform/FileSystem.h"
#include "platform/Journal.h"
#include "platform/Recovery.h"
#include "platform/TokenNames.h"
#include "support/JournalFiles.h"
#include "support/TempFolder.h"

namespace quillow::test::recovery {

using namespace quillow::platform;

// Names and texts of a case: "{T}" stands for the interrupted run's token.
inline std::string WithToken(std::string text, const std::string& token) {
    for (std::size_t at; (at = text.find("{T}")) != std::string::npos;) text.replace(at, 3, token);
    return text;
}

inline std::string Recovery(const std::string& name) { return name + std::string(kRecoveryMark) + "{T}"; }

inline const std::string kMark = PlaceholderContent("{T}");  // the interrupted run's placeholder

struct Recorded {
    std::string old, recovery, target;
    bool holdsName = false;
    bool changedSince = false;  // the file's size differs from the record
};

// An interrupted run over `folder` that recorded `steps`, each with the size
// and time of the file under its recovery name; its token.
inline std::string InterruptedRun(const TempFolder& folder, const std::map<std::string, std::string>& files,
                           const std::vector<Recorded>& steps) {
    if (steps.empty()) {
        const std::string token = NewRunToken();
        for (const auto& [name, content] : files) {
            WriteFile(folder / WithToken(name, token), WithToken(content, token));
        }
        quillow::test::WriteRunFile(folder.path(), token);
        return token;
    }
    RunJournal run;
    EXPECT_TRUE(run.Open(folder.path()));
    const std::string token = run.Token();
    for (const auto& [name, content] : files) {
        WriteFile(folder / WithToken(name, token), WithToken(content, token));
    }
    EXPECT_TRUE(run.MakeDurable());
    for (const Recorded& r : steps) {
        JournalStep step;
        step.oldName = r.old;
        step.recoveryName = WithToken(r.recovery, token);
        step.newName = r.target;
        if (const auto stamp = StampOf(folder / step.recoveryName)) step.stamp = *stamp;
        if (r.changedSince) ++step.stamp.size;
        const long id = run.Announce(step);
        if (r.holdsName) run.HoldingName(id);
    }
    return token;
}

inline std::vector<LeftoverRecovery> NextRun(const TempFolder& folder) {
    RunJournal next;
    EXPECT_TRUE(next.Open(folder.path()));
    std::vector<std::string> names;
    std::vector<std::string> leftovers;
    EXPECT_TRUE(ScanFolderFiles(folder.path(), "*.mp3", names, leftovers));
    return RecoverLeftovers(folder.path(), leftovers, next);
}

// The journal file of the run with `token`; empty when there is none.
inline std::string RunFilePath(const std::string& token) {
    const std::filesystem::path journal = std::filesystem::u8path(StateFolder()) / "journal";
    for (const auto& entry : std::filesystem::directory_iterator(journal)) {
        const std::string name = quillow::test::Utf8Of(entry.path().filename());
        if (name.size() > 12 && name.compare(name.size() - 12, 12, token + ".run") == 0) {
            return quillow::test::Utf8Of(entry.path());
        }
    }
    return {};
}

inline std::map<std::string, std::string> Contents(const TempFolder& folder) {
    std::map<std::string, std::string> after;
    for (const std::string& name : AllEntries(folder.path())) {
        after[name] = ReadFile(folder / name).value_or("?");
    }
    return after;
}


inline std::string RunFileText(const std::string& token) {
    return ReadFile(RunFilePath(token)).value_or("");
}

}  // namespace quillow::test::recovery
