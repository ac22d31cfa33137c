#include "platform/ReadAhead.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <cstring>
#include <system_error>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace quillow::platform {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// This thread's innermost visit.
thread_local FileVisit* tVisit = nullptr;

// Pieces one visit keeps for the read-ahead: the readers' blocks (a few of
// 4 KiB) fit many times over.
constexpr std::size_t kKeepLimit = 64 * 1024;

// Where the system cannot tell whether a read waits, a turn whose reads took
// longer than this waited for the device: reads the page cache serves take
// a few microseconds.
constexpr auto kSlowTurn = 200us;
// The workers start when this many of the last 8 turns were slow.
constexpr int kSlowTurnsToStart = 4;
// Or, where the system tells, when this many turns in a row read bytes that
// were not in the cache. A folder in the cache but for pages the system
// dropped does not start: pages go in the order they were last read, so the
// dropped ones come in runs of neighbours in the list (up to 5 of 8 turns
// were seen in a folder of 10,000 files left alone for 20 seconds), and the
// workers' sweep of every name would cost such a run far more than the few
// reads that wait.
constexpr std::size_t kUncachedTurnsToStart = 8;
// A folder cold from its first file starts sooner: when its first this many
// files all begin with bytes not cached (that the dropped pages of a cached
// folder begin exactly at its first file is rare). The first turn asks for
// the others' first bytes without waiting, so that the workers start from
// the second file rather than after the cold files' turns, one by one.
constexpr std::size_t kColdFirstTurns = 3;
// A file's end is asked for only when it lies this far from its start: the
// system's own read-ahead after the first read takes in the end of a file
// shorter than that, and asking for it apart would split one device read
// in two.
constexpr std::uint64_t kAskForEndBeyond = 64 * 1024;

}  // namespace

FileVisit::FileVisit(std::string path) : path_(std::move(path)), outer_(tVisit) { tVisit = this; }

FileVisit::FileVisit(ReadAhead& ahead, std::size_t index, std::string path)
    : path_(std::move(path)), outer_(tVisit), ahead_(&ahead), base_(&ahead.folder_), index_(index) {
    readAhead_ = ahead.Take(index);
    watchCache_ = ahead.WatchingCache();
    tVisit = this;
}

FileVisit::~FileVisit() {
    CloseOpening();
    tVisit = outer_;
    if (ahead_ != nullptr) {
        ahead_->Finished(waited_, reads_ > 0 && cachedReads_ == reads_, uncached_,
                         usedReadAhead_);
    }
}

FileVisit* FileVisit::OnThisThread(const std::string& path) {
    return tVisit != nullptr && tVisit->path_ == path ? tVisit : nullptr;
}

bool FileVisit::Join(FileStamp& identity) {
    if (state_ == State::Unopened) {
        const Clock::time_point start = Clock::now();
        if (readAhead_) {
            // One call by path: the same regular file, unchanged since its
            // bytes were read ahead?
            FileStamp now;
            if (detail::IdentityOfPath(path_, now, base_) && now.SameVersion(readAhead_->identity)) {
                bytes_ = std::move(*readAhead_);
                state_ = State::Unchanged;
                usedReadAhead_ = true;
                lookedAtPath_ = true;
            }
            readAhead_.reset();
        }
        if (state_ == State::Unopened) {
            state_ = detail::OpenForReading(path_, file_, bytes_.identity, &lookedAtPath_, base_)
                         ? State::Open
                         : State::Failed;
            const std::uint64_t size = bytes_.identity.size;
            if (state_ == State::Open && endToAskFor_ > 0 &&
                size >= kAskForEndBeyond + endToAskFor_) {
                detail::HintWillRead(file_, size - endToAskFor_, endToAskFor_);
            }
        }
        waited_ += Clock::now() - start;
        if (state_ != State::Failed) foundRegular_ = start;
    }
    if (state_ == State::Failed) return false;
    ++joined_;
    identity = bytes_.identity;
    return true;
}

std::int64_t FileVisit::Read(std::uint64_t offset, void* buffer, std::size_t count) {
    for (const FileBytes::Piece& piece : bytes_.pieces) {
        if (offset < piece.offset || offset - piece.offset > piece.bytes.size()) continue;
        const std::size_t skip = static_cast<std::size_t>(offset - piece.offset);
        const std::size_t have = piece.bytes.size() - skip;
        // Whole, or as far as the file went when the piece was read.
        if (count > have && piece.bytes.size() == piece.asked) continue;
        const std::size_t n = count < have ? count : have;
        if (n > 0) std::memcpy(buffer, piece.bytes.data() + skip, n);
        return static_cast<std::int64_t>(n);
    }
    const Clock::time_point start = Clock::now();
    if (state_ == State::Unchanged) {
        // Bytes the readers did not read ahead: the file is opened after all.
        FileStamp ignored;
        if (!detail::OpenForReading(path_, file_, ignored, nullptr, base_)) {
            waited_ += Clock::now() - start;
            return -1;
        }
        state_ = State::Open;
    }
    if (state_ != State::Open) return -1;
    std::int64_t got;
    if (watchCache_) {
        // Until the read-ahead starts, the run's reads ask whether they
        // wait, and the read-ahead may start at once, from the next file on.
        detail::CacheAnswer answer;
        got = detail::ReadAtTellingCache(file_, offset, buffer, count, answer);
        ++reads_;
        if (answer == detail::CacheAnswer::Cached) ++cachedReads_;
        if (answer == detail::CacheAnswer::NotCached) {
            watchCache_ = false;
            uncached_ = true;
            ahead_->ReadNotCached();
        }
    } else {
        got = detail::ReadAt(file_, offset, buffer, count);
    }
    waited_ += Clock::now() - start;
    if (keep_ && got >= 0 && bytes_.kept + static_cast<std::size_t>(got) <= kKeepLimit) {
        const auto* from = static_cast<const unsigned char*>(buffer);
        bytes_.pieces.push_back({offset, count, std::vector<unsigned char>(from, from + got)});
        bytes_.kept += static_cast<std::size_t>(got);
    }
    return got;
}

void FileVisit::CloseOpening() {
    if (state_ != State::Open) return;
    detail::CloseFile(file_);
    file_ = detail::kNoFile;
    state_ = State::Unchanged;  // later reads open the file again
}

std::unique_ptr<FileBytes> FileVisit::TakeBytes() {
    if (state_ == State::Unopened || state_ == State::Failed) return nullptr;
    return std::make_unique<FileBytes>(std::move(bytes_));
}

std::optional<FileStamp> LeaveBeforeRename(const std::string& path) {
    FileVisit* visit = FileVisit::OnThisThread(path);
    if (visit == nullptr) return std::nullopt;
    visit->CloseOpening();
    // A visit that found the file has a time; one whose file was missing,
    // or that did not look, has none. Only a look at the name itself (not
    // through a link) found what the rename moves.
    if (!visit->lookedAtPath_ || visit->foundRegular_ == Clock::time_point{} ||
        Clock::now() - visit->foundRegular_ >= 1ms) {
        return std::nullopt;
    }
    return visit->bytes_.identity;
}

ReadAhead::ReadAhead(std::size_t count, PathAt pathAt, Reader read, Start start,
                     const std::optional<std::string>& folder)
    : count_(count),
      pathAt_(std::move(pathAt)),
      read_(std::move(read)),
      start_(start),
      slots_(kWindow) {
    if (folder) folder_.Open(*folder);
    if (start_ == Start::Always) StartWorkers();
}

ReadAhead::~ReadAhead() {
    stopLookUps_ = true;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    room_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

bool ReadAhead::Started() const { return started_; }

std::size_t ReadAhead::Served() const { return served_; }

std::unique_ptr<FileBytes> ReadAhead::Take(std::size_t index) {
    if (!started_) {
        turnBeforeStart_ = index + 1;
        return nullptr;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (sweeping_ > 0) {
        // No rename while the names are looked up (see the header).
        waitedFor_ = index;
        ready_.wait(lock, [&] { return sweeping_ == 0; });
        waitedFor_ = kNone;
    }
    // The window starts at this file until its bytes are out of their slot,
    // then after it.
    if (turn_ < index) turn_ = index;
    std::unique_ptr<FileBytes> bytes;
    Slot& slot = slots_[index % kWindow];
    if (slot.index == index) {
        if (!slot.ready) {
            waitedFor_ = index;
            ready_.wait(lock, [&] { return slot.ready; });
            waitedFor_ = kNone;
        }
        bytes = std::move(slot.bytes);
        kept_ -= slot.kept;
        slot.kept = 0;
        slot.index = kNone;
        slot.ready = false;
    } else if (nextToRead_ <= index) {
        nextToRead_ = index + 1;  // not read ahead: its turn reads it
    }
    if (turn_ < index + 1) turn_ = index + 1;
    if (idleWorkers_ > 0 && RoomForAll()) {
        lock.unlock();
        room_.notify_all();
    }
    return bytes;
}

void ReadAhead::ReadNotCached() {
    // This turn and those in a row before it; fewer when they are all the
    // run's turns so far (this one's index is turnBeforeStart_ - 1).
    const std::size_t inRow = uncachedInRow_ + 1;
    const bool fromFirst = uncachedInRow_ == turnBeforeStart_ - 1;
    if ((fromFirst && inRow == 1 && NextFilesBeginNotCached(kColdFirstTurns - 1)) ||
        inRow >= (fromFirst ? kColdFirstTurns : kUncachedTurnsToStart)) {
        StartWorkers();
    }
}

bool ReadAhead::NextFilesBeginNotCached(std::size_t files) const {
    if (turnBeforeStart_ > count_ || count_ - turnBeforeStart_ < files) return false;
    for (std::size_t i = turnBeforeStart_; i < turnBeforeStart_ + files; ++i) {
        try {
            detail::NativeFile file = detail::kNoFile;
            FileStamp identity;
            if (!detail::OpenForReading(pathAt_(i), file, identity, nullptr, &folder_)) return false;
            const detail::CacheAnswer answer = detail::AskWhetherCached(file, 0);
            detail::CloseFile(file);
            if (answer != detail::CacheAnswer::NotCached) return false;
        } catch (...) {
            return false;  // the turns decide, as where the system cannot say
        }
    }
    return true;
}

void ReadAhead::Finished(Clock::duration waited, bool cached, bool uncached, bool served) {
    if (served) ++served_;
    if (started_ || start_ != Start::WhenReadsWait) return;
    uncachedInRow_ = uncached ? uncachedInRow_ + 1 : 0;
    // Where the system tells, its answer decides alone: reads it says were
    // cached did not wait, however long they took (a busy machine may not
    // run this thread for a while), and a turn it says read bytes not cached
    // counts toward the rule of 8 in a row, not this one (dropped pages of a
    // cached folder read back slowly on a real disk too).
    const bool slow = !cached && !uncached && waited > kSlowTurn;
    recentSlow_ = (recentSlow_ << 1) | (slow ? 1u : 0u);
    if (std::popcount(recentSlow_ & 0xFFu) >= kSlowTurnsToStart) StartWorkers();
}

void ReadAhead::StartWorkers() {
    started_ = true;
#if defined(__GLIBC__)
    // glibc gives each new thread an arena of its own, up to 8 a core; a
    // worker's blocks go back to its arena when the run's thread frees them,
    // and the arenas' free blocks stay with the process: at 100,000 files
    // they doubled its peak memory (47 MiB against 24). The workers wait for
    // the disk far more than for the lock of one shared arena.
    (void)::mallopt(M_ARENA_MAX, 1);
#endif
    std::size_t left;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // From the file after the current turn on.
        turn_ = turnBeforeStart_;
        nextToRead_ = turn_;
        nextToLookUp_ = turn_;
        left = count_ > nextToRead_ ? count_ - nextToRead_ : 0;
    }
    const std::size_t threads = left < kThreads ? left : kThreads;
    for (std::size_t i = 0; i < threads; ++i) {
        try {
            // A few workers sweep (the first, so that there is one), the
            // others read from the start: no rename runs until the sweep is
            // done, and reads do not get in its way.
            const bool sweeper = i % (kThreads / kSweepers) == 0;
            const std::lock_guard<std::mutex> lock(mutex_);
            workers_.emplace_back([this, sweeper] { Work(sweeper); });
            if (sweeper) ++sweeping_;
        } catch (const std::system_error&) {
            break;  // fewer workers (or none: then every turn reads its file)
        }
    }
}

void ReadAhead::LookUpNames() {
    for (std::size_t i; !stopLookUps_.load(std::memory_order_relaxed) &&
                        (i = nextToLookUp_.fetch_add(1)) < count_;) {
        try {
            FileStamp ignored;
            (void)detail::IdentityOfPath(pathAt_(i), ignored, &folder_);
        } catch (...) {
            // Only a lookup saved: the file's read and turn look again.
        }
    }
}

void ReadAhead::Work(bool sweeper) {
#if defined(__linux__)
    // The run's own thread (the identity checks, the renames, in list order)
    // is what the whole run waits for; the workers mostly wait for the disk.
    // Beside it on few cores, at the same priority they took the processor
    // from it at each wake-up, and it fell behind them: a cold run of 10,000
    // files from tags took 4 to 9 % longer. Linux sets the priority of one
    // thread when given its id.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    if (errno == 0) {
        (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()),
                            std::min(nice + kWorkerNiceness, 19));
    }
#endif
    if (sweeper) LookUpNames();
    std::unique_lock<std::mutex> lock(mutex_);
    if (sweeper && --sweeping_ == 0 && waitedFor_ != kNone) ready_.notify_one();
    for (;;) {
        if (stopping_ || nextToRead_ >= count_) return;
        if (!CanClaim()) {
            ++idleWorkers_;
            room_.wait(lock, [&] { return stopping_ || nextToRead_ >= count_ || RoomForAll(); });
            --idleWorkers_;
            continue;
        }
        const std::size_t index = nextToRead_++;
        Slot& slot = slots_[index % kWindow];
        slot.index = index;
        slot.ready = false;
        slot.bytes.reset();  // a file the run went past
        kept_ -= slot.kept;
        slot.kept = 0;
        lock.unlock();
        std::unique_ptr<FileBytes> bytes = ReadFile(index);
        lock.lock();
        // The slot is still this file's: no file is taken into a slot whose
        // file is being read.
        slot.kept = bytes ? bytes->kept : 0;
        kept_ += slot.kept;
        slot.bytes = std::move(bytes);
        slot.ready = true;
        if (waitedFor_ == index) ready_.notify_one();
        // A file the run went past held back the file of the same slot.
        if (index < turn_ && idleWorkers_ > 0) room_.notify_all();
    }
}

std::unique_ptr<FileBytes> ReadAhead::ReadFile(std::size_t index) {
    try {
        const std::string path = pathAt_(index);
        FileVisit visit(path);
        visit.base_ = &folder_;
        visit.keep_ = true;
        visit.endToAskFor_ = endSpan_.load(std::memory_order_relaxed);
        read_(path);
        std::unique_ptr<FileBytes> bytes = visit.TakeBytes();
        if (bytes) LearnEnd(*bytes);
        return bytes;
    } catch (...) {
        // Nothing read ahead; the file's turn reads it, and meets the same
        // failure there if it lasts.
        return nullptr;
    }
}

void ReadAhead::LearnEnd(const FileBytes& bytes) {
    std::uint64_t span = 0;
    for (const FileBytes::Piece& piece : bytes.pieces) {
        if (piece.offset + piece.bytes.size() == bytes.identity.size &&
            bytes.identity.size - piece.offset > span) {
            span = bytes.identity.size - piece.offset;
        }
    }
    // A file whose end was not read leaves the span as it was: the readers
    // of one run's files read alike, and one such file says little.
    if (span > 0) endSpan_.store(span, std::memory_order_relaxed);
}

}  // namespace quillow::platform
