// A run over every audio file of a folder: what counts as audio (the
// content, never the name), and that nothing else is touched in either
// action.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "engine/Engine.h"
#include "engine/FileSelection.h"
#include "support/RecordingView.h"
#include "support/TagBytes.h"
#include "support/TempFolder.h"

using namespace quillow;

namespace {

const std::string kContainers = std::string(QUILLOW_TAG_FIXTURES) + "/containers/";

// Reads in binary, byte for byte. A file that can't be opened gives an empty string and no error,
// so a caller has to notice the empty result itself.
std::string Fixture(const std::string& name) {
    std::ifstream in(kContainers + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Takes ints because values such as 0xFF don't fit a signed char and would be refused in a braced
// list of chars; the cast keeps their bit pattern. padTo only lengthens: four values with 64 get
// 60 zero bytes behind them, while the default 0, or a size already reached, changes nothing.
std::string Bytes(std::initializer_list<int> values, std::size_t padTo = 0) {
    std::string bytes;
    for (int v : values) bytes += static_cast<char>(v);
    if (bytes.size() < padTo) bytes.resize(padTo, '\0');
    return bytes;
}

TEST(AudioFiles, TheContentSaysWhatIsAudio) {
    const struct {
        const char* what;
        std::string bytes;
        bool audio;
    } cases[] = {
        {"MPEG layer III frame", Bytes({0xFF, 0xFB, 0x90, 0x64}, 64), true},
        {"MPEG 2.5 frame", Bytes({0xFF, 0xE3, 0x18, 0xC4}, 64), true},
        {"frame after zero padding", std::string(300, '\0') + Bytes({0xFF, 0xFB, 0x90, 0x64}, 64),
         true},
        {"ID3v2 tag in front of anything", tagbytes::ArtistTitleV2("A", "T") + "junk", true},
        {"FLAC", Fixture("flac-mutagen.flac"), true},
        {"Opus", Fixture("opus-mutagen.opus"), true},
        {"M4A", Fixture("m4a-mutagen.m4a"), true},
        {"WMA", Fixture("wma-mutagen.wma"), true},
        {"WAV", Fixture("wav-id3.wav"), true},
        {"AIFF", Fixture("aiff-ffmpeg.aiff"), true},
        {"WavPack", Fixture("wavpack-mutagen.wv"), true},
        {"JPEG cover", Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'}, 64), false},
        {"PNG cover", Bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, 64), false},
        {"HEIF picture", Bytes({0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c'}, 64), false},
        {"AAC in ADTS, no tag", Bytes({0xFF, 0xF1, 0x50, 0x80}, 64), false},
        {"reserved bit rate", Bytes({0xFF, 0xFB, 0xF0, 0x64}, 64), false},
        {"playlist", "#EXTM3U\n#EXTINF:1,A - T\nsong.mp3\n", false},
        {"cue sheet", "FILE \"album.flac\" WAVE\n  TRACK 01 AUDIO\n", false},
        {"AVI (RIFF, not WAVE)", Bytes({'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, 64),
         false},
        {"zeros only", std::string(5000, '\0'), false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        // Only the "empty" row may have no bytes. An audio row without bytes means Fixture could
        // not read its file, and the test stops here with that reason rather than blaming the
        // detection.
        ASSERT_FALSE(c.bytes.empty() && c.audio) << c.what << ": fixture missing";
        // The source is built from the bytes alone, so no file name can influence the answer.
        EXPECT_EQ(IsAudioContent(platform::MemorySource(c.bytes)), c.audio) << c.what;
    }
}

// A folder of audio under any name and the files that come with albums:
// only the audio is renamed, in both actions; a name from tags keeps the
// file's own extension (none when it has none).
TEST(AudioFiles, ARunOverEveryAudioFileTouchesNothingElse) {
    const std::string mp3 =
        tagbytes::ArtistTitleV2("Kino", "Noch") + Bytes({0xFF, 0xFB, 0x90, 0x64}, 64);
    const std::string cover = Bytes({0xFF, 0xD8, 0xFF, 0xE0}, 64);
    // The files are written anew for each mode, since a run renames them and the next mode has to
    // start from the Cyrillic names.
    const auto fill = [&](test::TempFolder& folder) {
        folder.Write("ветер.mp3", Fixture("flac-mutagen.flac"));  // a FLAC named .mp3
        folder.Write("гроза.opus", Fixture("opus-mutagen.opus"));
        folder.Write("ночь", mp3);  // no extension
        folder.Write("обложка.jpg", cover);
        folder.Write("альбом.m3u", "#EXTM3U\nветер.mp3\n");
        folder.Write("альбом.cue", "FILE \"ветер.mp3\" WAVE\n");
        folder.Write("заметки.txt", "text");
    };
    // These names are Cyrillic too, so a transliterating run that wrongly took one of the files
    // would change its name and show up in the comparison.
    const std::set<std::string> untouched = {"обложка.jpg", "альбом.m3u", "альбом.cue",
                                             "заметки.txt"};
    const struct {
        RunMode mode;
        // The names the three audio files end up with. The FLAC stays .mp3 in both modes, and
        // "ночь", having no extension, gets none.
        std::set<std::string> audio;
    } runs[] = {
        {RunMode::Transliterate, {"veter.mp3", "groza.opus", "noch'"}},
        {RunMode::FromTags, {"Ветер - Песня.mp3", "Ёлка - Гроза.opus", "Kino - Noch"}},
    };
    for (const auto& run : runs) {
        test::TempFolder folder;
        fill(folder);
        test::RecordingView view;
        DiskFolderAccess disk;
        Engine engine(view, disk);
        // Selected by content: the three audio files end in .mp3, .opus and nothing, so no single
        // extension would cover them.
        engine.RunBatch(folder.path(), FileSelection::AudioFiles(), run.mode);
        std::set<std::string> expected = untouched;
        expected.insert(run.audio.begin(), run.audio.end());
        // Compares the whole listing, four untouched names plus three new ones, so a stray eighth
        // file fails as well as a missing one.
        EXPECT_EQ(folder.Names(), expected);
        // One outcome for each audio file; the other four files are not reported at all, not even
        // as skipped.
        EXPECT_EQ(view.outcomes.size(), 3u);
        EXPECT_TRUE(view.errors.empty());
        // The counter counts the audio files alone.
        EXPECT_EQ(view.calls.back().rfind("progress", 0), 0u);
        EXPECT_NE(std::find(view.calls.begin(), view.calls.end(), "text Файлов:  3/3"),
                  view.calls.end());
    }
}

}  // namespace
