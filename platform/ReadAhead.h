#pragma once
// One opening per file for the tag readers, and the read-ahead that reads
// their bytes of the next files of a run while the run is on the current one.
//
// On a cold disk each read of a file waits for the device, and a run that
// reads one file after the other waits once per read. The read-ahead runs
// the same readers on worker threads over the next files of the list, up to
// a window ahead, and keeps the bytes they read (a few KiB a file); at a
// file's turn the readers get those bytes instead of waiting for them,
// provided the file's identity (platform/NativeFile.h: size and time
// stamps) taken by path at its turn is still the one its bytes were read
// under. Otherwise the file is read again at its turn.
//
// As the workers start, some of them look up every file still to come by
// its name, which brings in what the turns' identity and folder checks and
// renames look up (the names in the folder and the files' inodes): a turn,
// in list order, then waits for the device only where the workers have not
// read its file yet. Looking a name up for the first time holds the
// folder's lock, which a rename needs to itself, so the lookups are done in
// one sweep before the renames start instead of competing with each one;
// the other workers read meanwhile.
//
// A reader reads a file's start, then, for most formats, its end: two waits
// for the device, one after the other. Once a worker has seen a file of the
// run read to its end, it asks for each file's end as it opens it (the
// span the last such file was read over), so that both reads of a file are
// in flight at once.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileStamp.h"
#include "platform/NativeFile.h"

namespace quillow::platform {

class ReadAhead;

// The identity of a file and the pieces read from it during one visit.
struct FileBytes {
    struct Piece {
        std::uint64_t offset = 0;
        std::size_t asked = 0;  // more than bytes.size(): the file ended there
        std::vector<unsigned char> bytes;
    };
    FileStamp identity;
    std::vector<Piece> pieces;
    std::size_t kept = 0;  // bytes in pieces
};

// One file's turn on the calling thread. While it lives, the ReadOnlyFile
// objects this thread opens on `path` share one opening of the file (one
// open and one stat however many readers look at it) and the bytes read
// through it. The opening is closed when the visit ends, or before the file
// is renamed (LeaveBeforeRename). Every ReadOnlyFile opened during a visit
// is closed before the visit ends. Visits on one thread nest; the innermost
// counts.
class FileVisit {
public:
    explicit FileVisit(std::string path);
    // File `index` of the read-ahead's list, whose bytes read ahead are used
    // when the file is unchanged since; a visit of every file, in list
    // order, tells the read-ahead where the run is.
    FileVisit(ReadAhead& ahead, std::size_t index, std::string path);
    ~FileVisit();
    FileVisit(const FileVisit&) = delete;
    FileVisit& operator=(const FileVisit&) = delete;

    // This thread's innermost visit when it is of `path`; null otherwise.
    static FileVisit* OnThisThread(const std::string& path);

    // Whether the readers got bytes read ahead (the file was unchanged).
    bool UsedReadAhead() const { return usedReadAhead_; }

private:
    friend class ReadOnlyFile;
    friend class ReadAhead;
    friend std::optional<FileStamp> LeaveBeforeRename(const std::string& path);

    // A ReadOnlyFile joins the opening (made at the first join) and leaves it.
    bool Join(FileStamp& identity);
    void Leave() { --joined_; }
    std::int64_t Read(std::uint64_t offset, void* buffer, std::size_t count);
    void CloseOpening();
    // The identity and pieces, for the read-ahead; null when the file could
    // not be opened.
    std::unique_ptr<FileBytes> TakeBytes();

    enum class State { Unopened, Open, Unchanged, Failed };

    std::string path_;
    FileVisit* outer_;
    ReadAhead* ahead_ = nullptr;
    const detail::FolderBase* base_ = nullptr;  // the run's folder, when known
    std::size_t index_ = 0;
    std::unique_ptr<FileBytes> readAhead_;  // not yet checked against the file
    // The read-ahead is to be started by this turn's reads (it has not been).
    bool watchCache_ = false;
    State state_ = State::Unopened;
    detail::NativeFile file_ = detail::kNoFile;
    FileBytes bytes_;
    int joined_ = 0;
    bool keep_ = false;  // pieces are kept (for the read-ahead)
    // Bytes at the file's end to ask for as it is opened (0: none).
    std::uint64_t endToAskFor_ = 0;
    bool usedReadAhead_ = false;
    // Time spent in the system's calls for this file, whether the system
    // said its reads found every byte in the cache, and when a regular file
    // was found at the path.
    std::chrono::steady_clock::duration waited_{};
    int reads_ = 0;        // asked whether they wait
    int cachedReads_ = 0;  // of which the system said they did not
    bool uncached_ = false;  // one of them found bytes not in the cache
    std::chrono::steady_clock::time_point foundRegular_{};
    bool lookedAtPath_ = false;  // found the entry of the name itself, not through a link
};

// Before `path` is renamed: this thread's visit of it closes its opening
// (Windows does not rename a file held open). When the visit found a
// regular file by a look at the name itself less than a millisecond ago
// (the check of the bytes read ahead, or an opening that followed no link),
// that file's size and modification time: as recent as a look made now
// would be, give or take the rename's own call, so the rename's record can
// take them instead of looking again.
std::optional<FileStamp> LeaveBeforeRename(const std::string& path);

// The read-ahead over a run's list of files. Worker threads run `read` on
// the files after the current turn, at most kWindow files and kKeptBytes
// bytes ahead; each file so read is held until its turn (FileVisit with
// this read-ahead) or until the run has passed it.
//
// Synchronisation: one mutex guards the window (slots, the next file to
// read, the current turn) and the stop flag. Workers read outside the lock
// and hand each file's bytes over under it; the run's thread takes them
// under it, waiting only for a file that a worker is reading at that
// moment. `pathAt` and `read` are called on the workers at the same time as
// the run goes on, so they must touch nothing the run changes.
class ReadAhead {
public:
    using PathAt = std::function<std::string(std::size_t index)>;
    using Reader = std::function<void(const std::string& path)>;
    // WhenReadsWait: the workers start once the system says that the run's
    // first file and the next 2 begin with bytes not in its cache (asked at
    // the first turn, so that they start from the second file), or that 8
    // turns in a row read such bytes (Linux), at once, or, where it cannot
    // say, once 4 of the last 8 turns spent over 200 us in the system's
    // calls; a folder in the cache costs no thread.
    enum class Start { WhenReadsWait, Always, Never };

    // `folder`, when given: the folder the paths are names in (its text as
    // they begin with it), held open so that the files are opened and
    // looked at by their names in it.
    ReadAhead(std::size_t count, PathAt pathAt, Reader read, Start start = Start::WhenReadsWait,
              const std::optional<std::string>& folder = std::nullopt);
    // Waits for the reads in flight (at most one file per worker).
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    bool Started() const;
    // Turns that used bytes read ahead so far.
    std::size_t Served() const;

    // 16 reads in flight keep a disk or SSD busy: 32 read the bytes alone a
    // little faster, but beside the run's own thread on two cores their
    // switching costs more than it gains (a cold run of 10,000 files from
    // tags took about 6 % longer with 32). The window lets the workers go on
    // while the run waits for one slow read or spends a while on a rename or
    // a question.
    static constexpr std::size_t kWindow = 512;
    static constexpr std::size_t kThreads = 16;
    // Bytes held for files whose turn has not come, at most (about 4 KiB a
    // file from tags).
    static constexpr std::size_t kKeptBytes = 8 * 1024 * 1024;
    // Workers that look the names up first.
    static constexpr std::size_t kSweepers = 8;
    // How much lower the workers' priority is than the run's thread (Linux
    // niceness; 5 gained less, 15 and more kept the workers behind).
    static constexpr int kWorkerNiceness = 10;

private:
    friend class FileVisit;

    struct Slot {
        std::size_t index = kNone;
        bool ready = false;
        std::unique_ptr<FileBytes> bytes;
        std::size_t kept = 0;  // bytes counted in kept_
    };
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // At the start of file `index`'s turn: its bytes when read ahead.
    std::unique_ptr<FileBytes> Take(std::size_t index);
    // During a turn, when the system says one of its reads found bytes that
    // were not in the cache.
    void ReadNotCached();
    // Whether the system says that the first bytes of each of the next
    // `files` files after the current turn are not in its cache (asked
    // without waiting).
    bool NextFilesBeginNotCached(std::size_t files) const;
    // At the end of its turn: how long its reads waited, whether the system
    // said they found every byte in the cache or that one did not, and
    // whether bytes read ahead were used.
    void Finished(std::chrono::steady_clock::duration waited, bool cached, bool uncached,
                  bool served);
    // Whether the turns are to tell when their reads would wait.
    bool WatchingCache() const { return !started_ && start_ == Start::WhenReadsWait; }
    void StartWorkers();
    // A sweeper first takes part in the sweep of lookups.
    void Work(bool sweeper);
    std::unique_ptr<FileBytes> ReadFile(std::size_t index);
    // The span at its end that a file's readers read, from the pieces kept.
    void LearnEnd(const FileBytes& bytes);
    // Whether a worker may take the next file: inside the window and the
    // bytes held, and its slot not held by a file still being read (one the
    // run went past).
    bool CanClaim() const {
        const Slot& slot = slots_[nextToRead_ % kWindow];
        return nextToRead_ < count_ && nextToRead_ < turn_ + kWindow && kept_ < kKeptBytes &&
               (slot.index == kNone || slot.ready);
    }
    // The lookups of the names still to come; see the top of this file.
    void LookUpNames();
    // Whether idle workers are worth waking: there is room for a file each,
    // or the files left are fewer. Not at every turn: fewer wake-ups, each
    // followed by several reads.
    bool RoomForAll() const {
        return CanClaim() && (nextToRead_ + kThreads <= turn_ + kWindow ||
                              nextToRead_ + kThreads >= count_);
    }

    const std::size_t count_;
    const PathAt pathAt_;
    const Reader read_;
    const Start start_;
    // Made before any worker starts, read only after.
    detail::FolderBase folder_;

    mutable std::mutex mutex_;
    std::condition_variable room_;   // workers wait here for room in the window
    std::condition_variable ready_;  // the run waits here for the file a worker reads
    std::vector<Slot> slots_;        // file i in slots_[i % kWindow]
    std::size_t nextToRead_ = 0;
    std::size_t turn_ = 0;           // files before it are no longer wanted
    std::size_t waitedFor_ = kNone;  // the file the run waits for
    std::size_t kept_ = 0;           // bytes held in the slots
    // The sweep of lookups: the next file to look up, and the workers that
    // have not finished it.
    std::atomic<std::size_t> nextToLookUp_{0};
    std::atomic<bool> stopLookUps_{false};
    std::size_t sweeping_ = 0;
    int idleWorkers_ = 0;
    // How many bytes before its end the last file read to its end was read
    // from; 0 until one is.
    std::atomic<std::uint64_t> endSpan_{0};
    bool stopping_ = false;
    std::vector<std::thread> workers_;

    // The run's thread only.
    bool started_ = false;
    std::size_t turnBeforeStart_ = 0;
    unsigned recentSlow_ = 0;        // one bit per recent turn: its reads waited
    std::size_t uncachedInRow_ = 0;  // the last turns in a row that read bytes not cached
    std::size_t served_ = 0;
};

}  // namespace quillow::platform
