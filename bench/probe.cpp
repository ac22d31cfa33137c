// The device's limit for a run from tags: how long reading the bytes a
// renamer from tags has to read takes when many reads are in flight at once,
// and how long the renames alone take. Run on a folder whose pages were just
// dropped, it shows how close a renamer's cold time can get: about the read
// time plus the rename time (a renamer may overlap the two, but not skip
// either).
//
//   quillow_probe FOLDER PLAN [THREADS [READS]]
//
// PLAN holds the run's files in list order, each as the old name, a zero
// byte, the new name (the old one for a file that keeps it) and a zero byte. The probe lists FOLDER (as any renamer
// must), then THREADS threads (32 by default) read every planned file: open,
// its length, the first 4 KiB, 4 KiB at each ID3v2 frame header the first
// block does not hold (so a picture frame is passed as a tag reader passes
// it, to the padding behind), the last 128 bytes, close. READS, for a folder
// of copies of one file, holds the reads to make of each instead, a line
// "OFFSET COUNT" each (those a renamer's readers made of that file: other
// containers are read otherwise). Then, on one thread
// and in list order, each no-replace rename of the plan. It prints
//
//   read SECONDS renames SECONDS files N
//
// Plain system calls only, nothing of Quillow's: the figure is the device's
// and the kernel's, not the program's.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kBlock = 4096;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Rename {
    std::string from;
    std::string to;
};

bool ReadPlan(const char* path, std::vector<Rename>& plan) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\0') continue;
        fields.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    if (start != text.size() || fields.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < fields.size(); i += 2) plan.push_back({fields[i], fields[i + 1]});
    return true;
}

std::uint64_t Big32(const unsigned char* p) {
    return (std::uint64_t{p[0]} << 24) | (std::uint64_t{p[1]} << 16) | (std::uint64_t{p[2]} << 8) |
           p[3];
}

std::uint64_t Syncsafe(const unsigned char* p) {
    return (std::uint64_t{p[0] & 0x7Fu} << 21) | (std::uint64_t{p[1] & 0x7Fu} << 14) |
           (std::uint64_t{p[2] & 0x7Fu} << 7) | (p[3] & 0x7Fu);
}

// What a renamer from tags reads of one file; the bytes themselves are
// dropped.
void ReadAsTagsAre(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    const auto length = static_cast<std::uint64_t>(st.st_size);
    unsigned char block[kBlock];
    const ssize_t got = ::pread(fd, block, kBlock, 0);
    if (got >= 10 && std::memcmp(block, "ID3", 3) == 0 && (block[3] == 3 || block[3] == 4)) {
        // Frame headers: ten bytes, a four-byte size (syncsafe from 2.4 on).
        const std::uint64_t tagEnd = 10 + Syncsafe(block + 6);
        const bool syncsafeFrames = block[3] == 4;
        std::uint64_t blockStart = 0;
        std::uint64_t blockEnd = static_cast<std::uint64_t>(got);
        std::uint64_t pos = 10;
        while (pos + 10 <= tagEnd && pos + 10 <= length) {
            if (pos < blockStart || pos + 10 > blockEnd) {
                const ssize_t n = ::pread(fd, block, kBlock, static_cast<off_t>(pos));
                if (n < 10) break;
                blockStart = pos;
                blockEnd = pos + static_cast<std::uint64_t>(n);
            }
            const unsigned char* header = block + (pos - blockStart);
            if (header[0] == 0) break;  // the padding
            pos += 10 + (syncsafeFrames ? Syncsafe(header + 4) : Big32(header + 4));
        }
    }
    if (length >= 128) {
        unsigned char record[128];
        (void)::pread(fd, record, sizeof record, static_cast<off_t>(length - 128));
    }
    ::close(fd);
}

struct Read {
    std::uint64_t offset;
    std::size_t count;
};

bool ReadReads(const char* path, std::vector<Read>& reads) {
    std::ifstream in(path);
    if (!in) return false;
    unsigned long long offset = 0;
    unsigned long long count = 0;
    while (in >> offset >> count) {
        if (count == 0 || count > (1u << 24)) return false;
        reads.push_back({offset, static_cast<std::size_t>(count)});
    }
    return in.eof() && !reads.empty();
}

// The given reads of one file, in their order.
void ReadAsListed(const std::string& path, const std::vector<Read>& reads) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        std::vector<unsigned char> buffer;
        for (const Read& read : reads) {
            if (buffer.size() < read.count) buffer.resize(read.count);
            (void)::pread(fd, buffer.data(), read.count, static_cast<off_t>(read.offset));
        }
    }
    ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: %s FOLDER PLAN [THREADS [READS]]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    std::vector<Rename> plan;
    if (!ReadPlan(argv[2], plan)) {
        std::fprintf(stderr, "%s: not a plan (old and new names, each ending in a zero byte)\n",
                     argv[2]);
        return 2;
    }
    const unsigned threads = argc >= 4 ? static_cast<unsigned>(std::atoi(argv[3])) : 32;
    if (threads == 0) {
        std::fprintf(stderr, "%s: no threads\n", argv[3]);
        return 2;
    }
    std::vector<Read> reads;
    if (argc == 5 && !ReadReads(argv[4], reads)) {
        std::fprintf(stderr, "%s: not a list of reads (OFFSET COUNT per line)\n", argv[4]);
        return 2;
    }

    const Clock::time_point start = Clock::now();
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        std::perror(folder.c_str());
        return 2;
    }
    while (::readdir(dir) != nullptr) {
    }
    ::closedir(dir);

    std::atomic<std::size_t> next{0};
    std::vector<std::thread> readers;
    for (unsigned t = 0; t < threads; ++t) {
        readers.emplace_back([&] {
            for (std::size_t i; (i = next.fetch_add(1)) < plan.size();) {
                const std::string path = folder + "/" + plan[i].from;
                if (reads.empty()) {
                    ReadAsTagsAre(path);
                } else {
                    ReadAsListed(path, reads);
                }
            }
        });
    }
    for (std::thread& reader : readers) reader.join();
    const Clock::time_point read = Clock::now();

    int failures = 0;
    for (const Rename& rename : plan) {
        if (rename.from == rename.to) continue;  // a file that keeps its name
        const std::string from = folder + "/" + rename.from;
        const std::string to = folder + "/" + rename.to;
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
            ++failures;
    }
    const Clock::time_point renamed = Clock::now();

    std::printf("read %.3f renames %.3f files %zu\n", Seconds(read - start),
                Seconds(renamed - read), plan.size());
    return failures == 0 ? 0 : 1;
}
