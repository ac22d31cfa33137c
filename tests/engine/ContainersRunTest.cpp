// A folder of every container, tagged by third-party taggers
// (tests/data/containers), renamed from tags as expected.tsv says.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "support/ContainerFixtures.h"
#include "support/RecordingView.h"
#include "support/TempFolder.h"

using namespace quillow;
using quillow::test::RecordingView;
using quillow::test::TempFolder;

namespace {

const std::string kFolder = std::string(QUILLOW_TAG_FIXTURES) + "/containers/";

using Row = quillow::test::ContainerFixture;

std::vector<Row> ExpectedRows() { return quillow::test::ContainerFixtureRows(kFolder); }

TEST(ContainersRun, AMixedFolderIsNamedFromEachFilesOwnTag) {
    TempFolder dir;
    const std::vector<Row> rows = ExpectedRows();
    ASSERT_FALSE(rows.empty());
    // The name each file should get; files whose names coincide compete for
    // it and the first in list order wins it (the others keep theirs).
    std::map<std::string, std::vector<std::string>> claims;
    for (const Row& row : rows) {
        std::ifstream in(kFolder + row.file, std::ios::binary);
        dir.Write(row.file, std::string(std::istreambuf_iterator<char>(in), {}));
        const std::string ext = row.file.substr(row.file.rfind('.'));
        claims[row.tag == "-" ? row.file : row.artist + " - " + row.title + ext].push_back(row.file);
    }

    RecordingView view;
    DiskFolderAccess disk;
    Engine engine(view, disk);
    // Every extension: a name from tags keeps the file's own.
    engine.RunBatch(dir.path(), "*", RunMode::FromTags);

    // The one question: the WAV whose LIST-INFO and id3 chunk differ, between
    // RIFF INFO and the ID3v2 tag, in the wording for files other than MP3.
    ASSERT_EQ(view.questions.size(), 1u);
    EXPECT_EQ(view.questions[0], (std::vector<std::string>{"wav-info-and-id3.wav", "Info Band",
                                                           "Info Song", "Id3 Band", "Id3 Song"}));
    EXPECT_EQ(view.questionRoles[0].version1, tags::TagKind::RiffInfo);
    EXPECT_EQ(view.questionRoles[0].version2, tags::TagKind::Id3v2);
    EXPECT_FALSE(view.questionRoles[0].mp3);

    const std::set<std::string> names = dir.Names();
    std::size_t boxes = 0;
    for (const auto& [name, files] : claims) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(names.count(name)) << "nobody got the name";
        // The losers keep their names, each with an error box (a file that
        // keeps its name by right is no loser).
        std::size_t kept = 0;
        for (const std::string& file : files) kept += file != name && names.count(file);
        EXPECT_EQ(kept, files.size() - 1);
        boxes += files.size() - 1;
    }
    EXPECT_EQ(view.errors.size(), boxes);
    EXPECT_EQ(names.size(), rows.size());
}

}  // namespace
