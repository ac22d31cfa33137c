#include "platform/ReadOnlyFile.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <array>
#include <cstdint>
#include <string>

#include "support/TagBytes.h"

using namespace std::string_literals;
using quillow::platform::ReadOnlyFile;

namespace {

class ReadOnlyFileTest : public tagbytes::TempDirTest {};

TEST_F(ReadOnlyFileTest, ReadsAtOffsetsAndReportsShortReadsAtTheEnd) {
    const std::string path = WriteFile("a.mp3", "0123456789");
    ReadOnlyFile file;
    ASSERT_TRUE(file.Open(path));
    std::uint64_t size = 0;
    ASSERT_TRUE(file.Size(size));
    EXPECT_EQ(size, 10u);
    std::array<char, 8> buf{};
    EXPECT_EQ(file.ReadAt(6, buf.data(), 8), 4);
    EXPECT_EQ(std::string(buf.data(), 4), "6789");
    EXPECT_EQ(file.ReadAt(10, buf.data(), 8), 0);
    EXPECT_EQ(file.ReadAt(1000, buf.data(), 8), 0);
    // Offsets no file reaches fail, however near the top of the range.
    EXPECT_EQ(file.ReadAt(UINT64_MAX, buf.data(), 1), -1);
    EXPECT_EQ(file.ReadAt(UINT64_MAX - 5000, buf.data(), 8), -1);
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.ReadAt(0, buf.data(), 1), -1);
    EXPECT_FALSE(file.Size(size));
}

TEST_F(ReadOnlyFileTest, ReadsThroughTheReadAheadBlockDeliverTheFileBytes) {
    // Walks forward, across block ends, a step back, the end and the bytes
    // before it, past the end and back to the first page, with small reads
    // served from the blocks and large ones read directly.
    constexpr std::size_t kBlock = ReadOnlyFile::kBlockSize;
    std::string content(3 * kBlock + 17, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) {
        content[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    }
    const std::string path = WriteFile("a.mp3", content);
    const std::uint64_t size = content.size();
    struct Read {
        std::uint64_t offset;
        std::size_t count;
    };
    const Read reads[] = {
        {0, 10},         {10, 10},      {20, 250},         {kBlock - 6, 10}, {kBlock + 4, 10},
        {2 * kBlock, 1}, {2 * kBlock + 300, 10}, {2 * kBlock + 100, 10}, {100, kBlock},
        {size - 128, 128}, {size - 160, 32}, {size - 5, 10}, {size, 5}, {size + 100, 1},
        {0, 3}, {kBlock - 1, 2}, {5, 0},
    };
    ReadOnlyFile file;
    ASSERT_TRUE(file.Open(path));
    for (const Read& read : reads) {
        SCOPED_TRACE("offset " + std::to_string(read.offset) + ", count " +
                     std::to_string(read.count));
        std::string buf(read.count + 1, '\x55');
        const std::uint64_t available = read.offset < size ? size - read.offset : 0;
        const std::size_t expected =
            read.count < available ? read.count : static_cast<std::size_t>(available);
        ASSERT_EQ(file.ReadAt(read.offset, buf.data(), read.count),
                  static_cast<std::int64_t>(expected));
        EXPECT_EQ(buf.substr(0, expected),
                  content.substr(read.offset < size ? read.offset : 0, expected));
        EXPECT_EQ(buf[expected], '\x55');  // nothing written past what was delivered
    }
}

// FIFOs, devices and pwrite are POSIX; the Windows cases (pipes, NUL,
// handles shared with writers) are in the platform tests.
#ifndef _WIN32
TEST_F(ReadOnlyFileTest, RefusesWhatIsNotARegularFile) {
    WriteFile("a.mp3", "x");
    const std::string fifo = PathOf("fifo.mp3");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(PathOf("dir.mp3").c_str(), 0700), 0);

    ReadOnlyFile file;
    EXPECT_FALSE(file.Open(fifo));  // must return at once, with no writer
    EXPECT_FALSE(file.Open(PathOf("dir.mp3")));
    EXPECT_FALSE(file.Open("/dev/zero"));
    EXPECT_FALSE(file.Open(PathOf("missing.mp3")));
    EXPECT_FALSE(file.Open(""));
    // A zero byte would cut the path to an existing file's name.
    EXPECT_FALSE(file.Open(PathOf("a.mp3") + "\0.x"s));
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(ReadOnlyFileTest, ReadsWhileAnotherHandleWrites) {
    const std::string path = WriteFile("a.mp3", "abc");
    const int writer = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    ReadOnlyFile file;
    ASSERT_TRUE(file.Open(path));
    ASSERT_EQ(::pwrite(writer, "XYZW", 4, 0), 4);
    std::array<char, 4> buf{};
    EXPECT_EQ(file.ReadAt(0, buf.data(), 4), 4);
    EXPECT_EQ(std::string(buf.data(), 4), "XYZW");
    ::close(writer);
}

// The access time an earlier reading left, one hour before the file's
// modification: a mount with relatime moves it at the next plain read.
void SetAccessTimeBeforeModification(const std::string& path) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    timespec times[2] = {st.st_mtim, st.st_mtim};
    times[0].tv_sec -= 3600;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::int64_t AccessTimeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return static_cast<std::int64_t>(st.st_atim.tv_sec) * 1000000000 + st.st_atim.tv_nsec;
}

TEST_F(ReadOnlyFileTest, ReadingLeavesTheAccessTimeAndStillReadsFilesOfOtherOwners) {
    const std::string path = WriteFile("a.mp3", "abcdef");
    std::array<char, 4> buf{};

    // Where a plain read does not move it either (noatime), there is nothing to see.
    SetAccessTimeBeforeModification(path);
    const std::int64_t before = AccessTimeOf(path);
    const int plain = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(plain, 0);
    ASSERT_EQ(::pread(plain, buf.data(), 4, 0), 4);
    ::close(plain);
    if (AccessTimeOf(path) == before) GTEST_SKIP() << "this mount keeps access times as they are";

    SetAccessTimeBeforeModification(path);
    const std::int64_t kept = AccessTimeOf(path);
    {
        ReadOnlyFile file;
        ASSERT_TRUE(file.Open(path));
        EXPECT_EQ(file.ReadAt(2, buf.data(), 4), 4);
        EXPECT_EQ(std::string(buf.data(), 4), "cdef");
    }
    EXPECT_EQ(AccessTimeOf(path), kept);

    // Only a file's owner may keep its access time: another user reads it
    // all the same (root can try that as a user of no files).
    if (::geteuid() != 0) return;
    ASSERT_EQ(::chmod(folder_.path().c_str(), 0755), 0);
    for (std::string up = folder_.path(); up.rfind('/') != std::string::npos && up.size() > 1;
         up.resize(up.rfind('/'))) {
        struct stat st {};
        if (::stat(up.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return;
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        ReadOnlyFile file;
        std::array<char, 4> bytes{};
        const bool read = file.Open(path) && file.ReadAt(0, bytes.data(), 4) == 4 &&
                          std::string(bytes.data(), 4) == "abcd";
        ReadOnlyFile again;  // a second opening, after the refusal
        ::_exit(read && again.Open(path) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ReadOnlyFileTest, DestructorAndReopenReleaseTheDescriptor) {
    const std::string path = WriteFile("a.mp3", "abc");
    const int before = ::open("/dev/null", O_RDONLY);
    ::close(before);
    {
        ReadOnlyFile file;
        ASSERT_TRUE(file.Open(path));
        ASSERT_TRUE(file.Open(path));  // the first descriptor is closed
    }
    const int after = ::open("/dev/null", O_RDONLY);
    ::close(after);
    EXPECT_EQ(before, after);  // the lowest free descriptor is free again
}
#endif

}  // namespace
