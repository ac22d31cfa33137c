// The readers' shared opening of a file, and the read-ahead: bytes read
// ahead are used only while the file is the one they were read from.
#include "platform/ReadAhead.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/TagBytes.h"
#include "platform/ReadOnlyFile.h"
#include "tags/FileTags.h"
#include "tags/TagReadAhead.h"

using quillow::platform::FileVisit;
using quillow::platform::ReadAhead;
using quillow::platform::ReadOnlyFile;

namespace {

class ReadAheadTest : public tagbytes::TempDirTest {};

// What a reader sees of the file: its first and last 6 bytes, "" when it
// cannot be opened.
std::string HeadAndTail(const std::string& path) {
    ReadOnlyFile file;
    std::uint64_t size = 0;
    if (!file.Open(path) || !file.Size(size) || size < 6) return "";
    std::string bytes(12, '\0');
    if (file.ReadAt(0, bytes.data(), 6) != 6 || file.ReadAt(size - 6, bytes.data() + 6, 6) != 6) {
        return "<failed>";
    }
    return bytes;
}

void Overwrite(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::in) << bytes;
}

// A read-ahead over `paths` (kept alive by the caller) that has read every
// file, or is reading it, once constructed.
struct ReadAllAhead {
    explicit ReadAllAhead(const std::vector<std::string>& paths)
        : ahead(
              paths.size(), [&paths](std::size_t i) { return paths[i]; },
              [this](const std::string& path) {
                  HeadAndTail(path);
                  ++read;
              },
              ReadAhead::Start::Always) {
        while (read.load() < paths.size()) std::this_thread::yield();
    }
    std::atomic<std::size_t> read{0};
    ReadAhead ahead;
};

#ifndef _WIN32
// Same length, and the modification time put back: only the status change
// time tells.
void OverwriteKeepingTime(const std::string& path) {
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    Overwrite(path, "CHANGED");
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}
#endif

TEST_F(ReadAheadTest, BytesReadAheadServeOnlyWhileTheFileIsUnchanged) {
    struct Case {
        const char* name;
        void (*change)(const std::string& path);
        const char* seen;  // at its turn; nullptr: the bytes as written
        bool fromReadAhead;
    };
    const std::vector<Case> cases = {
        {"unchanged", [](const std::string&) {}, nullptr, true},
        {"grown", [](const std::string& p) { std::ofstream(p, std::ios::app) << "TAILX1"; },
         "0123456TAILX1", false},
        {"rewritten", [](const std::string& p) { Overwrite(p, "ABCDEF"); }, "ABCDEF6789abcd",
         false},
#ifndef _WIN32
        {"rewritten, time put back", [](const std::string& p) { OverwriteKeepingTime(p); },
         "CHANGE789abcd", false},
        {"replaced by another file",
         [](const std::string& p) {
             std::ofstream(p + ".new") << "zyxwvu-other-tsrqpo";
             std::filesystem::rename(p + ".new", p);
         },
         "zyxwvutsrqpo", false},
#endif
        {"removed", [](const std::string& p) { std::filesystem::remove(p); }, "", false},
        {"became a folder",
         [](const std::string& p) {
             // On Windows the name stays until a worker that has just read the
             // file closes its opening.
             std::error_code error;
             for (int tries = 0; tries < 500; ++tries) {
                 std::filesystem::remove(p, error);
                 if (std::filesystem::create_directory(p, error)) break;
                 std::this_thread::sleep_for(std::chrono::milliseconds(10));
             }
             ASSERT_TRUE(std::filesystem::is_directory(p)) << error.message();
         },
         "", false},
    };
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        paths.push_back(WriteFile("f" + std::to_string(i) + ".mp3", "0123456789abcd"));
    }
    // Every file is read ahead (or being read) before anything changes.
    ReadAllAhead readAll(paths);
    ReadAhead& ahead = readAll.ahead;
    for (std::size_t i = 0; i < cases.size(); ++i) cases[i].change(paths[i]);

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const FileVisit visit(ahead, i, paths[i]);
        std::string expected = c.seen ? c.seen : "012345789abcd";
        if (expected.size() > 12) expected.erase(6, expected.size() - 12);  // head and tail
        EXPECT_EQ(HeadAndTail(paths[i]), expected) << c.name;
        EXPECT_EQ(HeadAndTail(paths[i]), expected) << c.name << ", second reader";
        EXPECT_EQ(visit.UsedReadAhead(), c.fromReadAhead) << c.name;
    }
    EXPECT_EQ(ahead.Served(), 1u);
}

TEST_F(ReadAheadTest, TagsReadThroughTheReadAheadMatchThoseReadDirectly) {
    // A window and more of files, a picture frame in some (a frame walk that
    // reads past the first block), read in list order.
    constexpr std::size_t kFiles = ReadAhead::kWindow + 20;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < kFiles; ++i) {
        const std::string artist = "Artist " + std::to_string(i);
        const std::string title = "Title " + std::to_string(i);
        std::string frames = tagbytes::FrameV3(
            "TPE1", static_cast<std::uint32_t>(1 + artist.size()), std::string(1, '\0') + artist);
        if (i % 3 == 0)
            frames += tagbytes::FrameV3("APIC", static_cast<std::uint32_t>(9000 + i),
                                        std::string(9000 + i, 'p'));
        frames += tagbytes::FrameV3("TIT2", static_cast<std::uint32_t>(1 + title.size()),
                                    std::string(1, '\0') + title);
        frames += std::string(64, '\0');  // padding
        const std::string tag =
            tagbytes::V2HeaderFor(3, 0, static_cast<std::uint32_t>(frames.size())) + frames;
        tagbytes::V1Record v1;
        v1.artist = "One " + std::to_string(i);
        v1.title = "Two";
        paths.push_back(WriteFile("t" + std::to_string(i) + ".mp3", tag + "audio" + v1.Bytes()));
    }
    quillow::tags::TagReadAhead ahead(
        kFiles, [&](std::size_t i) { return paths[i]; }, ReadAhead::Start::Always);
    for (std::size_t i = 0; i < kFiles; ++i) {
        quillow::tags::FileTags tags;
        {
            const FileVisit visit(ahead, i, paths[i]);
            quillow::platform::FileSource source;
            ASSERT_TRUE(source.Open(paths[i]));
            tags = quillow::tags::ReadFileTags(source);
        }
        EXPECT_EQ(tags.version1.artist, "One " + std::to_string(i));
        EXPECT_EQ(tags.version2.artist, "Artist " + std::to_string(i));
        EXPECT_EQ(tags.version2.title, "Title " + std::to_string(i)) << paths[i];
    }
    // Files the workers had not reached at their turn are read there; most
    // were read ahead.
    EXPECT_GT(ahead.Served(), 0u);
}

#ifdef __linux__
// Which of the file's pages are in the page cache (empty when it cannot be
// told).
std::vector<bool> CachedPages(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return {};
    struct stat st {};
    ::fstat(fd, &st);
    const auto length = static_cast<std::size_t>(st.st_size);
    void* map = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) return {};
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((length + page - 1) / page);
    std::vector<bool> cached;
    if (::mincore(map, length, resident.data()) == 0) {
        for (const unsigned char bits : resident) cached.push_back((bits & 1) != 0);
    }
    ::munmap(map, length);
    return cached;
}

// Whether the page holding byte `offset` of the file is in the page cache.
bool PageCached(const std::string& path, std::uint64_t offset) {
    const std::vector<bool> cached = CachedPages(path);
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    return offset / page < cached.size() && cached[offset / page];
}

// Drops the file's pages from the page cache (they are clean once synced);
// false when the file system keeps them anyway (tmpfs).
bool Evict(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    ::fsync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
    const std::vector<bool> cached = CachedPages(path);
    return !cached.empty() && std::none_of(cached.begin(), cached.end(), [](bool c) { return c; });
}

TEST_F(ReadAheadTest, OnceAFileIsReadToItsEndEachFileOpenedAfterHasItsEndAskedFor) {
    // Files much longer than the system reads ahead of a first read, out of
    // the cache. The first half is read at both ends, the second half only
    // at its start: the end of a file there is in the cache only if it was
    // asked for.
    constexpr std::size_t kFiles = 2 * ReadAhead::kThreads + 8;
    constexpr std::size_t kLength = 256 * 1024;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < kFiles; ++i) {
        paths.push_back(WriteFile("e" + std::to_string(i) + ".mp3", std::string(kLength, 'a')));
    }
    const std::string control = WriteFile("control.mp3", std::string(kLength, 'a'));
    for (const std::string& path : paths) {
        if (!Evict(path)) GTEST_SKIP() << "the file system keeps these files in memory";
    }
    ASSERT_TRUE(Evict(control));
    const auto readStart = [](const std::string& path) {
        ReadOnlyFile file;
        char start[6];
        return file.Open(path) && file.ReadAt(0, start, sizeof start) == 6;
    };
    ASSERT_TRUE(readStart(control));
    if (PageCached(control, kLength - 1)) {
        GTEST_SKIP() << "the system reads a whole file ahead of its first read";
    }

    std::atomic<std::size_t> read{0};
    {
        ReadAhead ahead(
            kFiles, [&](std::size_t i) { return paths[i]; },
            [&](const std::string& path) {
                const auto firstHalfEnd = paths.begin() + kFiles / 2;
                if (std::find(paths.begin(), firstHalfEnd, path) != firstHalfEnd) {
                    EXPECT_EQ(HeadAndTail(path), "aaaaaaaaaaaa");
                } else {
                    EXPECT_TRUE(readStart(path));
                }
                ++read;
            },
            ReadAhead::Start::Always);
        while (read.load() < kFiles) std::this_thread::yield();
    }
    // A worker takes a file past the first kThreads only after it has read
    // one of them to its end.
    static_assert(kFiles / 2 >= ReadAhead::kThreads);
    for (std::size_t i = kFiles / 2; i < kFiles; ++i) {
        EXPECT_TRUE(PageCached(paths[i], kLength - 1)) << paths[i];
        EXPECT_FALSE(PageCached(paths[i], kLength / 2)) << paths[i] << ": only the end is asked for";
    }
}

TEST_F(ReadAheadTest, WorkersStartOnAColdFolderAndOnColdRunsNotOnAFewDroppedPages) {
    // Files of a few pages, so that the first block and the last 128 bytes
    // lie in different pages.
    constexpr std::size_t kFiles = 40;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < kFiles; ++i) {
        tagbytes::V1Record v1;
        v1.artist = "Artist " + std::to_string(i);
        v1.title = "Title";
        paths.push_back(WriteFile("c" + std::to_string(i) + ".mp3",
                                  std::string(20000, 'a') + v1.Bytes()));
    }
    // Runs every file's turn under a fresh read-ahead: after how many turns
    // its workers had started, if they did.
    const auto turnsBeforeStart = [&] {
        quillow::tags::TagReadAhead ahead(kFiles, [&](std::size_t i) { return paths[i]; });
        std::optional<std::size_t> turns;
        for (std::size_t i = 0; i < kFiles; ++i) {
            {
                const FileVisit visit(ahead, i, paths[i]);
                quillow::platform::FileSource source;
                EXPECT_TRUE(source.Open(paths[i]));
                EXPECT_EQ(quillow::tags::ReadFileTags(source).version1.artist,
                          "Artist " + std::to_string(i));
            }
            if (!turns && ahead.Started()) turns = i + 1;
        }
        return turns;
    };
    const auto evict = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (!Evict(paths[i])) return false;
        }
        return true;
    };
    // Just written: every byte in the cache.
    EXPECT_EQ(turnsBeforeStart(), std::nullopt);
    if (!evict(10, 15)) GTEST_SKIP() << "the file system keeps these files in memory";
    EXPECT_EQ(turnsBeforeStart(), std::nullopt) << "a run of 5 dropped files in a cached folder";
    ASSERT_TRUE(evict(20, 28));
    EXPECT_EQ(turnsBeforeStart(), 28u) << "after the eighth dropped file in a row";
    ASSERT_TRUE(evict(0, 2));
    EXPECT_EQ(turnsBeforeStart(), std::nullopt) << "only the first two files dropped";
    ASSERT_TRUE(evict(0, kFiles));
    EXPECT_EQ(turnsBeforeStart(), 1u) << "cold from its first file: during the first turn";
}
#endif

#ifndef _WIN32
// A look at the name itself just made (the check of bytes read ahead, or an
// opening that followed no link) gives the rename's record the file's size
// and time; a link, read through, does not stand for a look at its name.
TEST_F(ReadAheadTest, AFreshLookAtTheNameGivesTheRenameItsStamp) {
    const std::string file = WriteFile("a.mp3", "0123456789abcd");
    const std::string target = WriteFile("t.bin", "link-target-bytes");
    const std::string link = PathOf("l.mp3");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    struct stat st {};
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    // From the visit's start; a look older than a millisecond is looked again.
    std::chrono::steady_clock::time_point visitStart;
    const auto expectStamp = [&](const std::string& path, bool stamped, const char* how) {
        const auto stamp = quillow::platform::LeaveBeforeRename(path);
        if (stamped && !stamp &&
            std::chrono::steady_clock::now() - visitStart >= std::chrono::milliseconds(1)) {
            return;
        }
        ASSERT_EQ(stamp.has_value(), stamped) << path << ", " << how;
        if (!stamped) return;
        EXPECT_EQ(stamp->size, static_cast<std::uint64_t>(st.st_size));
        EXPECT_EQ(stamp->modifiedNs, st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec);
    };
    const std::vector<std::string> paths = {file, link};
    ReadAllAhead readAll(paths);
    ReadAhead& ahead = readAll.ahead;
    {
        visitStart = std::chrono::steady_clock::now();
        const FileVisit visit(ahead, 0, file);
        EXPECT_EQ(HeadAndTail(file), "01234589abcd");
        EXPECT_TRUE(visit.UsedReadAhead());
        expectStamp(file, true, "read ahead");
    }
    {
        const FileVisit visit(ahead, 1, link);
        EXPECT_EQ(HeadAndTail(link), "link-t-bytes");
        EXPECT_FALSE(visit.UsedReadAhead());
        expectStamp(link, false, "read ahead");
    }
    for (const std::string& path : paths) {
        visitStart = std::chrono::steady_clock::now();
        const FileVisit visit(path);
        EXPECT_FALSE(HeadAndTail(path).empty());
        expectStamp(path, path == file, "opened");
    }
}

// POSIX: the name is replaced while the visit holds the file open.
TEST_F(ReadAheadTest, ReadersInOneVisitShareOneOpeningUntilTheRename) {
    const std::string path = WriteFile("a.mp3", "first-content");
    const std::string other = WriteFile("b.mp3", "other-content");
    FileVisit visit(path);
    EXPECT_EQ(HeadAndTail(path), "first-ontent");
    // The name now holds another file; the visit's opening is still the first.
    std::filesystem::rename(other, path);
    EXPECT_EQ(HeadAndTail(path), "first-ontent");
    // Another path in the visit gets its own opening.
    EXPECT_EQ(HeadAndTail(WriteFile("c.mp3", "third-content")), "third-ontent");
    // Before a rename the opening is closed: its descriptor is free again.
    const int lowest = ::open("/dev/null", O_RDONLY);
    ::close(lowest);
    quillow::platform::LeaveBeforeRename(path);
    const int after = ::open("/dev/null", O_RDONLY);
    ::close(after);
    EXPECT_LT(after, lowest);
    // Only a visit that found a regular file stands for a look at the path.
    EXPECT_FALSE(quillow::platform::LeaveBeforeRename(path + "x"));
    const FileVisit missing(path + ".gone");
    EXPECT_EQ(HeadAndTail(path + ".gone"), "");
    EXPECT_FALSE(quillow::platform::LeaveBeforeRename(path + ".gone"));
}
#endif

}  // namespace
