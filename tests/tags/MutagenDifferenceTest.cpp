// The container fixtures read by mutagen (tests/tags/mutagen-read.py) and by
// the readers here: the same texts, but for the differences listed below,
// each with its reason.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/ByteSource.h"
#include "support/TempFolder.h"
#include "tags/FileTags.h"

namespace {

// The scripts get this folder as an argument and the readers here open files from it too, so both
// sides see the same bytes.
const std::string kFolder = std::string(QUILLOW_TAG_FIXTURES) + "/containers";

using Key = std::pair<std::string, std::string>;  // file, tag kind
using Texts = std::pair<std::string, std::string>;  // artist, title

// Tags mutagen reads that name nothing here.
const std::map<Key, const char*> kOnlyMutagen = {
    {{"flac-id3-and-comment.flac", "id3v2"},
     "an ID3v2 tag in front of a FLAC is read only when its Vorbis comment names nothing"},
    {{"mp3-ape-v1.mp3", "ape"}, "an ID3v1 record takes the version-1 role before an APE tag"},
};
// Tags read here that mutagen does not read.
const std::map<Key, const char*> kOnlyHere = {
    {{"wav-info-utf8.wav", "riff-info"}, "mutagen 1.46 reads no LIST-INFO"},
    {{"wav-info-1251.wav", "riff-info"}, "mutagen 1.46 reads no LIST-INFO"},
    {{"wav-info-and-id3.wav", "riff-info"}, "mutagen 1.46 reads no LIST-INFO"},
    {{"aiff-ffmpeg.aiff", "aiff-text"}, "mutagen 1.46 reads no NAME/AUTH chunks"},
    {{"flac-named.mp3", "vorbis"},
     "mutagen picks its reader by the extension and fails on FLAC named .mp3"},
    {{"mp3-ape-v1.mp3", "id3v1"}, "the script prints no ID3v1 (mutagen merges it into ID3v2)"},
};

// kind -> texts of the roles that name the file.
[[maybe_unused]] std::map<std::string, Texts> OurTags(const std::string& file) {
    // A file that cannot be opened gives an empty map, the same as a file with no naming tag; the
    // caller then reports each tag mutagen found in it that kOnlyMutagen does not list.
    std::map<std::string, Texts> tags;
    quillow::platform::FileSource source;
    if (!source.Open(kFolder + "/" + file)) return tags;
    const quillow::tags::FileTags read = quillow::tags::ReadFileTags(source);
    // One non-empty text is enough to keep a tag. The script's rows pass the same filter below, so
    // a tag with two empty texts counts on neither side. The kind is the key: should both roles
    // carry one kind, the version-2 texts would stay.
    const auto add = [&](const quillow::tags::TagTexts& tag, quillow::tags::TagKind kind) {
        if (tag.present && !(tag.artist.empty() && tag.title.empty()))
            tags[std::string(quillow::tags::TagKindName(kind))] = {tag.artist, tag.title};
    };
    add(read.version1, read.kind1);
    add(read.version2, read.kind2);
    return tags;
}

TEST(MutagenDifferences, SameTextsButForTheListedDifferences) {
#ifdef _WIN32
    GTEST_SKIP() << "mutagen runs on the build machine only";
#else
    const std::string command = "/usr/bin/python3 " + std::string(QUILLOW_MUTAGEN_SCRIPT) + " " +
                                kFolder + " 2>/dev/null";
    // popen starts a shell, so a missing python3 still gives a valid pipe and shows only in the
    // exit status; null means that the pipe or process could not be made.
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    // The output is read to its end first: pclose waits for the script, which could otherwise
    // block on a full pipe.
    const int status = ::pclose(pipe);
    if (status != 0 || output.empty()) GTEST_SKIP() << "python3-mutagen is not installed";

    std::map<Key, Texts> theirs;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // A cell missing at the end of a row leaves its string empty, so "a.mp3, id3v2, X" with no
        // fourth cell gives the artist X and an empty title.
        std::istringstream cells(line);
        std::string file, kind, artist, title;
        std::getline(cells, file, '\t');
        std::getline(cells, kind, '\t');
        std::getline(cells, artist, '\t');
        std::getline(cells, title, '\t');
        // Empty texts name nothing, as here.
        if (!artist.empty() || !title.empty()) theirs[{file, kind}] = {artist, title};
    }
    // Too few rows would leave the loops below little to check, so the test stops here.
    ASSERT_GE(theirs.size(), 20u);

    // The files of kOnlyHere are added because one that mutagen cannot read at all, such as
    // flac-named.mp3, has no row in theirs and would not be visited.
    std::set<std::string> files;
    for (const auto& [key, texts] : theirs) files.insert(key.first);
    for (const auto& [key, reason] : kOnlyHere) files.insert(key.first);
    std::size_t compared = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::map<std::string, Texts> ours = OurTags(file);
        for (const auto& [kind, texts] : ours) {
            // The lists permit a difference but do not demand it: theirs is searched first, so a
            // listed tag that both sides read is compared like any other.
            const auto it = theirs.find({file, kind});
            if (it == theirs.end()) {
                EXPECT_TRUE(kOnlyHere.count({file, kind})) << kind << " read here only";
                continue;
            }
            EXPECT_EQ(texts, it->second) << kind;
            ++compared;
        }
        // The loop above sees only kinds read here; this one finds those that only mutagen read.
        // For mp3-ape-v1.mp3 the lists allow id3v1 above and ape here, with nothing compared.
        for (const auto& [key, texts] : theirs) {
            if (key.first != file || ours.count(key.second)) continue;
            EXPECT_TRUE(kOnlyMutagen.count(key)) << key.second << " read by mutagen only";
        }
    }
    // Listed differences do not count towards this, so a long list cannot stand in for real
    // comparisons.
    EXPECT_GE(compared, 20u);
#endif
}

// Files of every container tagged at random by mutagen (mutagen-write.py,
// seeded): each role holds what was written there, by the readers' rules of
// which tag fills which role. None of these cases was built by hand.
TEST(MutagenDifferences, FilesTaggedAtRandomByMutagen) {
#ifdef _WIN32
    GTEST_SKIP() << "mutagen runs on the build machine only";
#else
    constexpr int kFiles = 2400;
    const quillow::test::TempFolder folder;
    const std::string command = "/usr/bin/python3 " + std::string(QUILLOW_MUTAGEN_WRITER) + " " +
                                kFolder + " " + folder.path() + " 41 " + std::to_string(kFiles) +
                                " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    const int status = ::pclose(pipe);
    if (status != 0 || output.empty()) GTEST_SKIP() << "python3-mutagen is not installed";

    std::istringstream lines(output);
    std::string line;
    int files = 0;
    int wrong = 0;
    std::map<std::string, int> wrongByContainer;
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        std::string cell;
        while (std::getline(fields, cell, '\t')) cells.push_back(cell);
        // getline yields no cell after a trailing tab: a row ending in an empty title splits into
        // six cells. Padding to seven restores it and keeps the iterator ranges below inside the
        // vector.
        cells.resize(7);
        ++files;
        quillow::platform::FileSource source;
        ASSERT_TRUE(source.Open(folder / cells[0]));
        const quillow::tags::FileTags tags = quillow::tags::ReadFileTags(source);
        // A role as a row: the kind that names the file, its artist, its title.
        const auto row = [](const quillow::tags::TagTexts& tag, quillow::tags::TagKind kind) {
            // A role that names nothing becomes "-" and two empty texts, the form the script's row
            // must have for an empty role to match.
            if (!tag.present || (tag.artist.empty() && tag.title.empty()))
                return std::vector<std::string>{"-", "", ""};
            return std::vector<std::string>{std::string(quillow::tags::TagKindName(kind)),
                                            tag.artist, tag.title};
        };
        // Cell 0 is the file's name, 1 to 3 the version-1 role and 4 to 6 the version-2 role, each
        // in the order of row().
        const std::vector<std::string> want1(cells.begin() + 1, cells.begin() + 4);
        const std::vector<std::string> want2(cells.begin() + 4, cells.begin() + 7);
        const auto got1 = row(tags.version1, tags.kind1);
        const auto got2 = row(tags.version2, tags.kind2);
        // The kind is compared along with the texts, so the right texts taken from the wrong tag
        // still count as wrong.
        if (got1 != want1 || got2 != want2) {
            ++wrong;
            ++wrongByContainer[cells[0].substr(6)];
            // This failure does not end the test, so one run lists every file that differs.
            ADD_FAILURE() << cells[0] << ": version 1 " << got1[0] << " " << got1[1] << " / "
                          << got1[2] << " (written " << want1[0] << " " << want1[1] << " / "
                          << want1[2] << "), version 2 " << got2[0] << " " << got2[1] << " / "
                          << got2[2] << " (written " << want2[0] << " " << want2[1] << " / "
                          << want2[2] << ")";
        }
    }
    // Catches a script that ends with status 0 but wrote fewer or more rows than asked for.
    EXPECT_EQ(files, kFiles);
    std::printf("%d files written by mutagen, %d read otherwise than written\n", files, wrong);
#endif
}

}  // namespace
