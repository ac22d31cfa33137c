// Names with a run token are what an interrupted rename left: never files of
// a run, whatever the mask. A table of such leftovers (of a run the journal
// knows, of a token it does not, moved aside, hidden, a folder) times the
// masks that would match them (every name, every name with a dot, their
// extension, a pattern that reaches into the mark, every audio file), in
// both modes, the real run and the dry run: no leftover is listed, renamed
// or reported as a file of the run; the journal's own is put right first,
// and the others stay as they are.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/FileSelection.h"
#include "engine/SimulatedFolder.h"
#include "platform/FileStamp.h"
#include "platform/Journal.h"
#include "platform/NamingRules.h"
#include "platform/TokenNames.h"
#include "support/RecordingView.h"
#include "support/TagBytes.h"
#include "support/TempFolder.h"

using namespace quillow;

namespace {

std::string Tagged(const std::string& artist, const std::string& title, int serial) {
    return tagbytes::ArtistTitleV2(artist, title) + "audio #" + std::to_string(serial);
}

// A view that also keeps the names told as unknown leftovers.
class LeftoverView : public test::RecordingView {
public:
    void UnknownLeftovers(const std::vector<std::string>& names) override {
        unknown.insert(names.begin(), names.end());
    }
    std::set<std::string> unknown;
};

struct Selection {
    const char* what;
    FileSelection files;
};

TEST(LeftoverMasks, NoLeftoverIsEverAFileOfTheRun) {
    const Selection selections[] = {
        {"every name (--ext '*')", FileSelection::ByExtension("*")},
        {"their extension", FileSelection::ByExtension("mp3")},
        {"a pattern into the mark", FileSelection::ByExtension("mp3*")},
        {"a pattern of the mark itself", FileSelection::ByExtension("*quillow*")},
        {"every audio file", FileSelection::AudioFiles()},
    };
    int runs = 0;
    for (const Selection& selection : selections) {
        for (const RunMode mode : {RunMode::Transliterate, RunMode::FromTags}) {
            for (const bool dryRun : {false, true}) {
                const std::string trace = std::string(selection.what) +
                                          (mode == RunMode::FromTags ? ", tags" : ", translit") +
                                          (dryRun ? ", dry run" : "");
                SCOPED_TRACE(trace);
                test::TempFolder folder;
                // A run the journal records, killed with one file under its
                // recovery name.
                std::string known;
                {
                    platform::RunJournal interrupted;
                    ASSERT_TRUE(interrupted.Open(folder.path()));
                    known = platform::RecoveryName("Ария.mp3", interrupted.Token());
                    folder.Write(known, Tagged("Группа", "Ария", 1));
                    const auto stamp = platform::StampOf(folder / known);
                    ASSERT_TRUE(stamp);
                    interrupted.Announce(
                        {platform::JournalStep::Kind::Rename, "ария.mp3", known, "Ария.mp3", *stamp});
                }
                const std::map<std::string, std::string> others = {
                    {"Ветер.mp3" + std::string(platform::kRecoveryMark) + "0badf00d",
                     Tagged("Группа", "Ветер", 2)},
                    {platform::AsideName("Поле.mp3", 3, "0badf00d"), Tagged("Группа", "Поле", 3)},
                    {".скрытый.mp3" + std::string(platform::kRecoveryMark) + "0badf00d",
                     Tagged("Группа", "Скрытый", 4)},
                };
                for (const auto& [name, content] : others) folder.Write(name, content);
                const std::string subfolder = "папка.mp3" + std::string(platform::kRecoveryMark) + "0badf00d";
                std::filesystem::create_directory(test::FsPath(folder / subfolder));
                // Files of the run beside them.
                folder.Write("песня.mp3", Tagged("Группа", "Песня", 5));
                folder.Write("зима.mp3x", Tagged("Группа", "Зима", 6));

                LeftoverView view;
                if (dryRun) {
                    std::vector<std::string> entries;
                    for (const std::string& name : test::AllEntries(folder.path())) entries.push_back(name);
                    SimulatedFolder simulated(entries, platform::FolderNamingRules(folder.path(), entries));
                    Engine(view, simulated).RunBatch(folder.path(), selection.files, mode);
                } else {
                    DiskFolderAccess disk;
                    Engine(view, disk).RunBatch(folder.path(), selection.files, mode);
                }
                ++runs;

                // The known leftover is put right (finished to its new name,
                // a recovery outcome); no other outcome names a leftover, old
                // or new.
                int recovered = 0;
                for (const FileOutcome& outcome : view.outcomes) {
                    if (outcome.recovery != FileOutcome::Recovery::None) {
                        EXPECT_EQ(outcome.oldName, known);
                        ++recovered;
                        continue;
                    }
                    EXPECT_TRUE(platform::TokenOfName(outcome.oldName).empty()) << outcome.oldName;
                    if (outcome.newName) {
                        EXPECT_TRUE(platform::TokenOfName(*outcome.newName).empty())
                            << outcome.oldName << " -> " << *outcome.newName;
                        // Nothing loses its extension.
                        EXPECT_NE(outcome.newName->find('.'), std::string::npos) << *outcome.newName;
                    }
                }
                EXPECT_EQ(recovered, 1);
                std::set<std::string> unknown;
                for (const auto& [name, content] : others) unknown.insert(name);
                EXPECT_EQ(view.unknown, unknown);
                // On disk: the unknown leftovers and the folder stay as they
                // were; the dry run changed nothing at all.
                for (const auto& [name, content] : others) {
                    EXPECT_EQ(test::ReadFile(folder / name), content) << name;
                }
                EXPECT_TRUE(std::filesystem::is_directory(test::FsPath(folder / subfolder)));
                if (dryRun) {
                    EXPECT_EQ(test::ReadFile(folder / known), Tagged("Группа", "Ария", 1));
                } else {
                    EXPECT_FALSE(test::ReadFile(folder / known));
                }
            }
        }
    }
    EXPECT_EQ(runs, 20);
}

}  // namespace
