// The machine's limit for a run: what no renamer of a folder can do without,
// done as fast as this machine allows. It lists the folder, sorts the names
// with Quillow's own collation, and for each file in list order reads exactly
// the bytes a run reads of it and renames it (no-replace, on the folder's
// descriptor) as soon as its reads are done and the file before it is
// renamed. The reads of many files are in flight at once (io_uring: an
// opening into a fixed slot, the length, every read of the file at once, then
// the slot's closing; or, where the kernel has no io_uring, 32 threads), and
// one thread makes the renames while the reads go on: a renamer may overlap
// the two, as Quillow's read-ahead does, but cannot skip either.
//
//   quillow_limit [--threads N] FOLDER EXT PLAN [READS]
//
// EXT: the extension the run matches, letter case ignored ("*": every file).
// PLAN: the run's files in list order, each the old name, a zero byte, the
// new name (the old one for a file that keeps it) and a zero byte; the
// listing, sorted, must give the same names in the same order. READS: one
// line per planned file, "OFFSET COUNT" pairs, the reads a run made of it (a
// single line stands for every file, as for a folder of copies of one file);
// without READS nothing is read, as in a transliteration. It prints
//
//   list SECONDS sort SECONDS run SECONDS files N unread N failed N via ENGINE
//
// Plain system calls only, and of Quillow nothing but its collation: the
// figure is the kernel's, the device's and ICU's, not the program's.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifdef QUILLOW_LIMIT_URING
#include <liburing.h>
#endif

#include "platform/FileSystem.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Read {
    std::uint64_t offset;
    std::uint32_t count;
};

struct File {
    std::string from;
    std::string to;
    std::vector<Read> reads;
    bool missing = false;                 // its lookup found nothing
    std::atomic<std::uint8_t> looked{0};  // 1: looked up
    std::atomic<std::uint8_t> done{0};    // 1: read (or unreadable), its rename may go
};

std::string Slurp(const char* path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool ReadPlan(const char* path, std::vector<File>& files) {
    bool ok = false;
    const std::string text = Slurp(path, ok);
    if (!ok) return false;
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\0') continue;
        fields.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    if (start != text.size() || fields.size() % 2 != 0) return false;
    files = std::vector<File>(fields.size() / 2);
    for (std::size_t i = 0; i < files.size(); ++i) {
        files[i].from = std::move(fields[2 * i]);
        files[i].to = std::move(fields[2 * i + 1]);
    }
    return true;
}

bool ReadReads(const char* path, std::vector<File>& files) {
    bool ok = false;
    const std::string text = Slurp(path, ok);
    if (!ok) return false;
    std::vector<std::vector<Read>> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::vector<Read> reads;
        unsigned long long offset = 0;
        unsigned long long count = 0;
        while (fields >> offset >> count) {
            if (count == 0 || count > (1u << 24)) return false;
            reads.push_back({offset, static_cast<std::uint32_t>(count)});
        }
        if (!fields.eof()) return false;
        lines.push_back(std::move(reads));
    }
    if (lines.size() != 1 && lines.size() != files.size()) return false;
    for (std::size_t i = 0; i < files.size(); ++i)
        files[i].reads = lines[lines.size() == 1 ? 0 : i];
    return true;
}

bool HasExtension(std::string_view name, std::string_view ext) {
    if (ext == "*") return true;
    if (name.size() < ext.size() + 1 || name[name.size() - ext.size() - 1] != '.') return false;
    for (std::size_t i = 0; i < ext.size(); ++i) {
        char a = name[name.size() - ext.size() + i];
        char b = ext[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a + 32);
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b + 32);
        if (a != b) return false;
    }
    return true;
}

// The folder's names by getdents64 on its descriptor, hidden ones left out.
bool List(int folder, std::string_view ext, std::vector<std::string>& names) {
    alignas(8) char buffer[32768];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer);
        if (got < 0) return false;
        if (got == 0) return true;
        for (long pos = 0; pos < got;) {
            std::uint16_t length = 0;
            std::memcpy(&length, buffer + pos + 16, sizeof length);
            const char* name = buffer + pos + 19;
            const unsigned char type = static_cast<unsigned char>(buffer[pos + 18]);
            pos += length;
            if (name[0] == '.' || (type != DT_REG && type != DT_UNKNOWN && type != DT_LNK))
                continue;
            const std::string_view view(name);
            if (HasExtension(view, ext)) names.emplace_back(view);
        }
    }
}

// O_NOATIME, as a run opens a file, until the system refuses it (not the
// file's owner).
std::atomic<int> gOpenFlags{O_RDONLY | O_NOFOLLOW | O_NOATIME | O_CLOEXEC};

// The renames, in list order, each as soon as its file is read; from tags
// only once every name has been looked up. A lookup that misses the cache
// holds the folder's lock while it waits for the device, and each rename
// needs that lock to itself: renames among the lookups wait for both.
struct Renamer {
    int folder;
    std::vector<File>& files;
    std::atomic<std::size_t>& lookedUp;
    bool afterLookups;
    std::size_t failed = 0;

    void Run() {
        if (afterLookups) {
            for (std::size_t seen; (seen = lookedUp.load(std::memory_order_acquire)) < files.size();)
                lookedUp.wait(seen, std::memory_order_acquire);
        }
        for (File& file : files) {
            file.done.wait(0, std::memory_order_acquire);
            if (file.from == file.to) continue;
            if (::renameat2(folder, file.from.c_str(), folder, file.to.c_str(),
                            RENAME_NOREPLACE) != 0)
                ++failed;
        }
    }
};

void MarkLooked(File& file, std::atomic<std::size_t>& lookedUp, std::size_t total) {
    file.looked.store(1, std::memory_order_release);
    file.looked.notify_all();
    if (lookedUp.fetch_add(1, std::memory_order_acq_rel) + 1 == total) lookedUp.notify_all();
}

void MarkDone(File& file) {
    file.done.store(1, std::memory_order_release);
    file.done.notify_one();
}

// One looked-up file's reads by plain calls; false when it could not be
// opened.
bool ReadWithCalls(int folder, File& file, std::vector<char>& buffer) {
    int flags = gOpenFlags.load(std::memory_order_relaxed);
    int fd = ::openat(folder, file.from.c_str(), flags);
    if (fd < 0 && errno == EPERM && (flags & O_NOATIME) != 0) {
        gOpenFlags.store(flags & ~O_NOATIME, std::memory_order_relaxed);
        fd = ::openat(folder, file.from.c_str(), flags & ~O_NOATIME);
    }
    if (fd < 0) return false;
    for (const Read& read : file.reads) {
        if (buffer.size() < read.count) buffer.resize(read.count);
        (void)::pread(fd, buffer.data(), read.count, static_cast<off_t>(read.offset));
    }
    ::close(fd);
    return true;
}

// Half the threads look every name up (its length) in list order, the other
// half read the files the lookups have reached.
std::size_t ReadWithThreads(int folder, std::vector<File>& files, unsigned threads,
                            std::atomic<std::size_t>& lookedUp) {
    std::atomic<std::size_t> nextLookup{0};
    std::atomic<std::size_t> nextRead{0};
    std::atomic<std::size_t> unread{0};
    std::vector<std::thread> workers;
    const unsigned lookers = threads > 1 ? threads / 2 : 1;
    for (unsigned t = 0; t < lookers; ++t) {
        workers.emplace_back([&] {
            for (std::size_t i; (i = nextLookup.fetch_add(1)) < files.size();) {
                struct stat st {};
                if (::fstatat(folder, files[i].from.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                    files[i].missing = true;
                MarkLooked(files[i], lookedUp, files.size());
            }
        });
    }
    for (unsigned t = lookers; t < std::max(threads, 2u); ++t) {
        workers.emplace_back([&] {
            std::vector<char> buffer;
            for (std::size_t i; (i = nextRead.fetch_add(1)) < files.size();) {
                File& file = files[i];
                file.looked.wait(0, std::memory_order_acquire);
                if (file.missing || !ReadWithCalls(folder, file, buffer)) unread.fetch_add(1);
                MarkDone(file);
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    return unread.load();
}

#ifdef QUILLOW_LIMIT_URING
// A file being read holds one fixed slot from its opening to its closing; a
// lookup in flight holds one length buffer.
constexpr unsigned kSlots = 512;
constexpr unsigned kLookups = 1024;
constexpr unsigned kRingEntries = 4096;
constexpr std::size_t kSlotBuffer = 64 * 1024;

enum Op : std::uint64_t { kLookup = 0, kOpen = 1, kRead = 2, kClose = 3 };

// The operation, its slot or length buffer, and the file.
std::uint64_t Tag(Op op, std::size_t file, unsigned slot) {
    return (static_cast<std::uint64_t>(file) << 16) | (std::uint64_t{slot} << 2) | op;
}

class Ring {
public:
    Ring(int folder, std::vector<File>& files, std::atomic<std::size_t>& lookedUp)
        : folder_(folder), files_(files), lookedUp_(lookedUp) {}
    ~Ring() {
        if (ready_) io_uring_queue_exit(&ring_);
    }

    bool Open() {
        io_uring_params params{};
        params.flags = IORING_SETUP_CQSIZE;
        params.cq_entries = 4 * kRingEntries;
        if (io_uring_queue_init_params(kRingEntries, &ring_, &params) != 0) return false;
        ready_ = true;
        if (io_uring_register_files_sparse(&ring_, kSlots) != 0) return false;
        // Left uninitialised: only the pages a read fills are ever touched.
        buffers_.reset(new char[std::size_t{kSlots} * kSlotBuffer]);
        pending_.assign(kSlots, 0);
        opened_.assign(kSlots, false);
        for (unsigned s = kSlots; s-- > 0;) freeSlots_.push_back(s);
        lengths_.resize(kLookups);
        for (unsigned b = kLookups; b-- > 0;) freeLengths_.push_back(b);
        return true;
    }

    // Every file looked up and read; the number that could not be.
    std::size_t ReadAll() {
        std::size_t nextLookup = 0;
        std::size_t nextRead = 0;
        std::size_t finished = 0;
        while (finished < files_.size()) {
            while (nextLookup < files_.size() && !freeLengths_.empty() &&
                   io_uring_sq_space_left(&ring_) > 0) {
                LookUp(nextLookup++);
            }
            while (nextRead < files_.size() && files_[nextRead].looked.load() != 0 &&
                   !freeSlots_.empty() && io_uring_sq_space_left(&ring_) > 0) {
                finished += StartReading(nextRead++);
            }
            io_uring_submit_and_wait(&ring_, 1);
            io_uring_cqe* cqe = nullptr;
            unsigned head = 0;
            unsigned seen = 0;
            io_uring_for_each_cqe(&ring_, head, cqe) {
                ++seen;
                finished += Complete(cqe->user_data, cqe->res);
            }
            io_uring_cq_advance(&ring_, seen);
        }
        return unread_;
    }

private:
    // A fixed slot is never inherited: the ring refuses O_CLOEXEC for it.
    static int RingFlags() { return gOpenFlags.load(std::memory_order_relaxed) & ~O_CLOEXEC; }

    io_uring_sqe* Sqe() {
        io_uring_sqe* sqe = io_uring_get_sqe(&ring_);
        while (sqe == nullptr) {
            io_uring_submit(&ring_);
            sqe = io_uring_get_sqe(&ring_);
        }
        return sqe;
    }

    void LookUp(std::size_t i) {
        const unsigned buffer = freeLengths_.back();
        freeLengths_.pop_back();
        io_uring_sqe* sqe = Sqe();
        io_uring_prep_statx(sqe, folder_, files_[i].from.c_str(), AT_SYMLINK_NOFOLLOW,
                            STATX_SIZE, &lengths_[buffer]);
        io_uring_sqe_set_data64(sqe, Tag(kLookup, i, buffer));
    }

    // 1 when the file is finished at once (its name was not found).
    std::size_t StartReading(std::size_t i) {
        File& file = files_[i];
        if (file.missing) {
            ++unread_;
            MarkDone(file);
            return 1;
        }
        const unsigned slot = freeSlots_.back();
        freeSlots_.pop_back();
        io_uring_sqe* open = Sqe();
        io_uring_prep_openat_direct(open, folder_, file.from.c_str(), RingFlags(), 0, slot);
        io_uring_sqe_set_data64(open, Tag(kOpen, i, slot));
        return 0;
    }

    // 1 when the file is finished: read, its slot closed and free again.
    std::size_t Complete(std::uint64_t tag, int result) {
        const auto op = static_cast<Op>(tag & 3);
        const auto slot = static_cast<unsigned>((tag >> 2) & 0x3FFF);
        const std::size_t i = tag >> 16;
        File& file = files_[i];
        switch (op) {
        case kLookup:
            freeLengths_.push_back(slot);
            if (result < 0) file.missing = true;
            MarkLooked(file, lookedUp_, files_.size());
            return 0;
        case kOpen:
            if (result == -EPERM && (gOpenFlags.load() & O_NOATIME) != 0) {
                gOpenFlags.fetch_and(~O_NOATIME);
                io_uring_sqe* open = Sqe();
                io_uring_prep_openat_direct(open, folder_, file.from.c_str(), RingFlags(), 0,
                                            slot);
                io_uring_sqe_set_data64(open, Tag(kOpen, i, slot));
                return 0;
            }
            if (result < 0 || file.reads.empty()) {
                if (result < 0) ++unread_;
                opened_[slot] = result >= 0;
                pending_[slot] = 1;
                break;
            }
            opened_[slot] = true;
            pending_[slot] = 0;
            for (const Read& read : file.reads) {
                io_uring_sqe* sqe = Sqe();
                io_uring_prep_read(sqe, static_cast<int>(slot),
                                   buffers_.get() + std::size_t{slot} * kSlotBuffer,
                                   std::min<std::uint32_t>(read.count, kSlotBuffer), read.offset);
                sqe->flags |= IOSQE_FIXED_FILE;
                io_uring_sqe_set_data64(sqe, Tag(kRead, i, slot));
                ++pending_[slot];
            }
            return 0;
        case kRead:
            break;
        case kClose:
            freeSlots_.push_back(slot);
            return 1;
        }
        if (--pending_[slot] > 0) return 0;
        MarkDone(file);
        if (!opened_[slot]) {
            freeSlots_.push_back(slot);
            return 1;
        }
        io_uring_sqe* close = Sqe();
        io_uring_prep_close_direct(close, slot);
        io_uring_sqe_set_data64(close, Tag(kClose, i, slot));
        return 0;
    }

    int folder_;
    std::vector<File>& files_;
    std::atomic<std::size_t>& lookedUp_;
    io_uring ring_{};
    bool ready_ = false;
    std::unique_ptr<char[]> buffers_;
    std::vector<unsigned> freeSlots_;
    std::vector<unsigned> pending_;
    std::vector<bool> opened_;
    std::vector<struct statx> lengths_;
    std::vector<unsigned> freeLengths_;
    std::size_t unread_ = 0;
};
#endif

}  // namespace

int main(int argc, char** argv) {
    unsigned threads = 0;  // 0: io_uring where the kernel has it
    int arg = 1;
    if (argc > 2 && std::strcmp(argv[1], "--threads") == 0) {
        threads = static_cast<unsigned>(std::atoi(argv[2]));
        if (threads == 0) {
            std::fprintf(stderr, "%s: no threads\n", argv[2]);
            return 2;
        }
        arg = 3;
    }
    if (argc - arg < 3 || argc - arg > 4) {
        std::fprintf(stderr, "usage: %s [--threads N] FOLDER EXT PLAN [READS]\n", argv[0]);
        return 2;
    }
    const char* folderPath = argv[arg];
    const std::string_view ext = argv[arg + 1];
    std::vector<File> files;
    if (!ReadPlan(argv[arg + 2], files)) {
        std::fprintf(stderr, "%s: not a plan (old and new names, each ending in a zero byte)\n",
                     argv[arg + 2]);
        return 2;
    }
    const bool reading = argc - arg == 4;
    if (reading && !ReadReads(argv[arg + 3], files)) {
        std::fprintf(stderr, "%s: not a list of reads (a line of OFFSET COUNT pairs per file)\n",
                     argv[arg + 3]);
        return 2;
    }

    const Clock::time_point start = Clock::now();
    const int folder = ::open(folderPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::vector<std::string> names;
    if (folder < 0 || !List(folder, ext, names)) {
        std::perror(folderPath);
        return 2;
    }
    const Clock::time_point listed = Clock::now();
    quillow::platform::SortFolderNames(names);
    const Clock::time_point sorted = Clock::now();
    bool same = names.size() == files.size();
    for (std::size_t i = 0; same && i < names.size(); ++i) same = names[i] == files[i].from;
    if (!same) {
        std::fprintf(stderr, "%s: the sorted listing is not the plan's list of names\n",
                     folderPath);
        return 2;
    }

    std::atomic<std::size_t> lookedUp{0};
    Renamer renamer{folder, files, lookedUp, reading};
    std::thread renames([&] { renamer.Run(); });
    std::size_t unread = 0;
    const char* engine = "none";
    if (!reading) {
        for (File& file : files) MarkDone(file);
    } else {
#ifdef QUILLOW_LIMIT_URING
        if (threads == 0) {
            Ring ring(folder, files, lookedUp);
            if (ring.Open()) {
                engine = "io_uring";
                unread = ring.ReadAll();
            } else {
                threads = 32;
            }
        }
#else
        if (threads == 0) threads = 32;
#endif
        if (threads > 0) {
            engine = "threads";
            unread = ReadWithThreads(folder, files, threads, lookedUp);
        }
    }
    renames.join();
    const Clock::time_point finished = Clock::now();

    std::printf("list %.4f sort %.4f run %.4f files %zu unread %zu failed %zu via %s\n",
                Seconds(listed - start), Seconds(sorted - listed), Seconds(finished - sorted),
                files.size(), unread, renamer.failed, engine);
    return unread == 0 && renamer.failed == 0 ? 0 : 1;
}
