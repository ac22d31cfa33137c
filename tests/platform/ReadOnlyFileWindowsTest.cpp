// Read-only access on Windows: shared with writers, disk files only, 64-bit
// sizes and positions.
#include <windows.h>
#include <winioctl.h>

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "platform/NativeFile.h"
#include "platform/ReadOnlyFile.h"
#include "support/TempFolder.h"

namespace {

using quillow::platform::ReadOnlyFile;
using quillow::test::FsPath;
using quillow::test::TempFolder;
using quillow::test::WriteFile;

std::string ReadString(const ReadOnlyFile& file, std::uint64_t offset, std::size_t count) {
    std::string bytes(count, '\0');
    const std::int64_t got = file.ReadAt(offset, bytes.data(), count);
    if (got < 0) return "<failed>";
    bytes.resize(static_cast<std::size_t>(got));
    return bytes;
}

// A tag edited in place with its last-write time put back, as many tag
// editors do, still changes the identity the read-ahead compares; so does
// another file put at the same name with the same size and times.
TEST(ReadOnlyFileWindows, IdentityNoticesAnEditThatKeepsTheWriteTime) {
    using quillow::platform::FileStamp;
    using quillow::platform::detail::IdentityOfPath;
    TempFolder folder;
    const std::string path = folder / "a.mp3";
    WriteFile(path, "TAG old title");
    FileStamp before;
    ASSERT_TRUE(IdentityOfPath(path, before));
    EXPECT_NE(before.inode, 0u);
    ::Sleep(20);
    const HANDLE file = ::CreateFileW(FsPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME created{}, accessed{}, written{};
    ASSERT_TRUE(::GetFileTime(file, &created, &accessed, &written));
    DWORD done = 0;
    ASSERT_TRUE(::WriteFile(file, "TAG new title", 13, &done, nullptr));
    ASSERT_TRUE(::SetFileTime(file, &created, &accessed, &written));
    ::CloseHandle(file);
    FileStamp after;
    ASSERT_TRUE(IdentityOfPath(path, after));
    EXPECT_EQ(after.size, before.size);
    EXPECT_EQ(after.modifiedNs, before.modifiedNs);
    EXPECT_FALSE(after.SameVersion(before));

    // The same identity through an opening as by path.
    quillow::platform::detail::NativeFile native = quillow::platform::detail::kNoFile;
    FileStamp opened;
    ASSERT_TRUE(quillow::platform::detail::OpenForReading(path, native, opened));
    quillow::platform::detail::CloseFile(native);
    EXPECT_TRUE(opened.SameVersion(after));
}

TEST(ReadOnlyFileWindows, ReadsAtPositionsAndStopsAtTheEnd) {
    TempFolder folder;
    WriteFile(folder / "тег.mp3", "0123456789");
    ReadOnlyFile file;
    ASSERT_TRUE(file.Open(folder / "тег.mp3"));
    std::uint64_t size = 0;
    ASSERT_TRUE(file.Size(size));
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(ReadString(file, 7, 3), "789");
    EXPECT_EQ(ReadString(file, 0, 4), "0123");  // a later read does not depend on an earlier one
    EXPECT_EQ(ReadString(file, 8, 10), "89");
    EXPECT_EQ(ReadString(file, 10, 4), "");
    EXPECT_EQ(ReadString(file, 1000, 4), "");
    EXPECT_EQ(file.ReadAt(UINT64_MAX, nullptr, 1), -1);
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Size(size));
}

TEST(ReadOnlyFileWindows, SharesTheFileWithWritersBothWays) {
    TempFolder folder;
    WriteFile(folder / "shared.mp3", "before");
    const std::wstring path = FsPath(folder / "shared.mp3").native();
    // Another program has it open for writing, sharing read and write.
    const HANDLE writer = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    ReadOnlyFile file;
    EXPECT_TRUE(file.Open(folder / "shared.mp3"));
    EXPECT_EQ(ReadString(file, 0, 6), "before");
    ::CloseHandle(writer);

    // While we read, another program can still open it for writing.
    const HANDLE later =
        ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(later, INVALID_HANDLE_VALUE);
    if (later != INVALID_HANDLE_VALUE) ::CloseHandle(later);
}

TEST(ReadOnlyFileWindows, RefusesWhatIsNoDiskFileWithoutWaiting) {
    TempFolder folder;
    WriteFile(folder / "locked.mp3", "x");
    ASSERT_TRUE(::CreateDirectoryW(FsPath(folder / "dir.mp3").c_str(), nullptr));
    // A pipe waiting for a client: opening it must not block, and it is no file.
    const std::wstring pipeName =
        L"\\\\.\\pipe\\quillow-test-" + std::to_wstring(::GetCurrentProcessId());
    const HANDLE pipe = ::CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE,
                                           1, 0, 0, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    // Another program holds this one without sharing.
    const HANDLE exclusive = ::CreateFileW(FsPath(folder / "locked.mp3").c_str(), GENERIC_READ, 0,
                                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
    const std::string cases[] = {
        folder / "missing.mp3",
        folder / "dir.mp3",
        folder / "locked.mp3",
        "NUL",
        quillow::platform::FromUtf16(pipeName),
        "",
        (folder / "locked.mp3") + std::string("\0x", 2),
        folder / "\xff.mp3",
    };
    for (const std::string& path : cases) {
        ReadOnlyFile file;
        EXPECT_FALSE(file.Open(path)) << path;
        EXPECT_FALSE(file.IsOpen()) << path;
    }
    ::CloseHandle(exclusive);
    ::CloseHandle(pipe);
}

TEST(ReadOnlyFileWindows, SizesAndPositionsBeyondFourGigabytes) {
    TempFolder folder;
    const std::wstring path = FsPath(folder / "big.mp3").native();
    constexpr std::uint64_t kTail = (std::uint64_t{1} << 32) + 100;  // past 4 GiB
    {
        const HANDLE out = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(out, INVALID_HANDLE_VALUE);
        DWORD ignored = 0;
        // Sparse where the file system allows it: only the tail is written.
        ::DeviceIoControl(out, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
        LARGE_INTEGER at{};
        at.QuadPart = static_cast<LONGLONG>(kTail);
        ASSERT_TRUE(::SetFilePointerEx(out, at, nullptr, FILE_BEGIN));
        DWORD written = 0;
        const bool ok = ::WriteFile(out, "TAG", 3, &written, nullptr) && written == 3;
        ::CloseHandle(out);
        if (!ok) GTEST_SKIP() << "no room for a file over 4 GiB here";
    }
    ReadOnlyFile file;
    ASSERT_TRUE(file.Open(folder / "big.mp3"));
    std::uint64_t size = 0;
    ASSERT_TRUE(file.Size(size));
    EXPECT_EQ(size, kTail + 3);
    EXPECT_EQ(ReadString(file, kTail, 8), "TAG");
    EXPECT_EQ(ReadString(file, kTail - 2, 3), std::string("\0\0T", 3));
    EXPECT_EQ(ReadString(file, kTail & 0xFFFFFFFFu, 3),
              std::string(3, '\0'));  // not the low 32 bits
}

}  // namespace
