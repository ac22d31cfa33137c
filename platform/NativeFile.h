#pragma once
// The system's calls under ReadOnlyFile and the read-ahead: opening for
// reading, the identity of a file by its path, positioned reads, a word
// ahead of a read, closing.
// Internal to the platform layer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/FileStamp.h"

namespace quillow::platform::detail {

#ifdef _WIN32
using NativeFile = void*;  // a HANDLE
inline constexpr NativeFile kNoFile = nullptr;
#else
using NativeFile = int;
inline constexpr NativeFile kNoFile = -1;
#endif

// A run's folder, held open while the run lasts, so that the calls on its
// files name them in it: a call given the whole path walks every folder of
// the path again, a fifth to a third of a look at a file in the cache four
// folders deep. Windows uses the paths as they stand. Read only once made:
// the read-ahead's workers share one.
class FolderBase {
public:
    FolderBase() = default;
    // `folder`: the folder's text as the run's paths begin with it, without
    // a trailing separator ("" for the root).
    explicit FolderBase(const std::string& folder);
    ~FolderBase();
    FolderBase(const FolderBase&) = delete;
    FolderBase& operator=(const FolderBase&) = delete;
    void Open(const std::string& folder);
    // The folder of the text `folder` opened through `spelled`, another
    // path to it (the spelling its volume stores): the names of one folder
    // reached through two spellings are two sets of files to a FUSE
    // driver's kernel side, whose caches then write over each other.
    void Open(const std::string& folder, const std::string& spelled);
    void Close();
    // The way of renaming (detail::RenameMethod) the folder's file system
    // answered last, so that a run asks the calls it refuses once, not at
    // every file. Set and read by the run's own thread alone.
    mutable int renameMethod = 0;
    // Whether the folder's file system keeps a file's inode number (FileStamp):
    // -1 until asked, then asked once a run, not at every look. The run's
    // own thread alone.
    mutable int inodesKept = -1;
#ifndef _WIN32
    // For a call of the *at family: the folder's descriptor and the bare
    // name when `path` is a name in the folder (its text, a separator, a
    // name); otherwise AT_FDCWD and `path` itself.
    struct At {
        int dir;
        const char* name;
    };
    At Locate(const std::string& path) const;
    // The same with no folder known (null): AT_FDCWD and `path`.
    static At Locate(const FolderBase* base, const std::string& path);

private:
    int fd_ = -1;
    std::string folder_;
#endif
};

// Opens a regular file for reading without ever blocking on the opening (a
// FIFO or device named like an audio file is refused at once); other
// programs may keep reading and writing it. False for a path holding a zero
// byte, one that cannot be opened, or anything but a regular file.
// `ofTheName`, when given: whether the file opened is the entry of that name
// itself (no link followed to it), so that its identity describes what a
// rename of the name moves.
// `base`: the run's folder, when `path` may be a name in it.
bool OpenForReading(const std::string& path, NativeFile& file, FileStamp& identity,
                    bool* ofTheName = nullptr, const FolderBase* base = nullptr);
// The identity of the regular file at `path`, taken by path (on POSIX one
// call, a link not followed: a link is no regular file here; on Windows an
// opening for attributes only, sharing everything); false when there is none.
bool IdentityOfPath(const std::string& path, FileStamp& identity,
                    const FolderBase* base = nullptr);
// Up to `count` bytes at `offset`, fewer at the end of the file; -1 on
// failure.
std::int64_t ReadAt(NativeFile file, std::uint64_t offset, void* buffer, std::size_t count);

// Whether the bytes of a read were in the system's cache when it was asked.
enum class CacheAnswer { Cached, NotCached, Unknown };
// ReadAt, telling whether it had to wait for the device, where the system
// can say so without waiting (Linux); Unknown elsewhere. The bytes are read
// either way.
std::int64_t ReadAtTellingCache(NativeFile file, std::uint64_t offset, void* buffer,
                                std::size_t count, CacheAnswer& answer);
// Whether the byte at `offset` is in the system's cache, asked without
// waiting: where it is not, the device's read of it starts and the answer
// is NotCached at once. Unknown where the system cannot say.
CacheAnswer AskWhetherCached(NativeFile file, std::uint64_t offset);
// Asks the system to start reading these bytes into its cache and returns
// at once, so that a later read of them waits less or not at all; nothing
// where the system has no such call.
void HintWillRead(NativeFile file, std::uint64_t offset, std::uint64_t count);
void CloseFile(NativeFile file);

}  // namespace quillow::platform::detail
