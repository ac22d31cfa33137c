// The journal's file format, its folder and its pruning; the folder's
// identity is the system's (posix/ and windows/).
//
// One file per run: <state>/journal/<folder key>-<start ns>-<token>.run, in
// text lines:
//   quillow-journal 1 <token> <start ns>
//   F <canonical path> <volume> <path in volume>
//   R <id> <old> <recovery> <new> <size> <mtime ns>   before a rename
//   A <id> <old> <aside> <size> <mtime ns>            before a leftover is moved aside
//   P <id>                                           before a placeholder holds <new>
//   D <id>                                           after the step
//   E                                                the run ended, every step completed or settled
// Fields are escaped (EscapeField); a line cut short by a crash is ignored,
// and so are the zeros a run killed before its end leaves after its lines
// (space it had reserved for more).
#include "platform/Journal.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "platform/windows/WideText.h"
#include <share.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#endif
#include <cerrno>

namespace quillow::platform {

namespace {

template <typename Number>
void AppendNumber(std::string& out, Number value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::filesystem::path PathOf(const std::string& utf8) {
#ifdef _WIN32
    std::wstring wide;
    ToUtf16(utf8, wide);
    return std::filesystem::path(wide);
#else
    return std::filesystem::path(utf8);
#endif
}

std::string JournalFolder(const std::string& state) {
#ifdef _WIN32
    return state + "\\journal";
#else
    return state + "/journal";
#endif
}

// 16 hexadecimal digits naming a folder's runs (FNV-1a of its identity).
std::string FolderKey(const FolderIdentity& folder) {
    std::uint64_t hash = 1469598103934665603ull;
    for (const char c : folder.volume + "\n" + folder.pathInVolume) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

bool IsHex(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The run files of one folder, oldest first (their names sort by start).
std::vector<std::filesystem::path> RunFiles(const std::string& state, const std::string& key) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (std::filesystem::directory_iterator it(PathOf(JournalFolder(state)), error), end;
         !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() > key.size() + 1 && name.compare(0, key.size(), key) == 0 &&
            name[key.size()] == '-' && name.size() > 4 &&
            name.compare(name.size() - 4, 4, ".run") == 0) {
            files.push_back(it->path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::int64_t ModifiedNs(const std::filesystem::path& path) {
    std::error_code error;
    const auto time = std::filesystem::last_write_time(path, error);
    if (error) return 0;
    const auto system = std::filesystem::file_time_type::clock::to_sys(time);
    return std::chrono::duration_cast<std::chrono::nanoseconds>(system.time_since_epoch()).count();
}

// Whether the run that writes `path` still lives (holds its lock).
bool IsAlive(const std::filesystem::path& path) {
#ifdef _WIN32
    // A living run denies others the right to write.
    const int fd = ::_wopen(path.c_str(), _O_WRONLY | _O_APPEND | _O_BINARY);
    if (fd < 0) return errno == EACCES;
    ::_close(fd);
    return false;
#else
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool alive = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return alive;
#endif
}

bool ReadRunFile(const std::filesystem::path& path, JournalRun& run) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::string text(std::istreambuf_iterator<char>(in), {});
    if (!detail::ParseRun(text, run)) return false;
    run.lastWriteNs = ModifiedNs(path);
    run.alive = IsAlive(path);
    return true;
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (start <= line.size()) {
        const std::size_t space = line.find(' ', start);
        const std::size_t end = space == std::string_view::npos ? line.size() : space;
        fields.push_back(line.substr(start, end - start));
        if (space == std::string_view::npos) break;
        start = space + 1;
    }
    return fields;
}

template <class Number>
bool ParseNumber(std::string_view text, Number& value) {
    if (text.empty() || text.size() > 20) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

// Whether a run file's last line says the run ended settled; read from its
// end, so that a settled run costs no more than a look.
bool EndsSettled(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size < 3) return false;
    char tail[3];
    in.seekg(size - 3);
    return in.read(tail, 3) && std::string_view(tail, 3) == "\nE\n";
}

// The token in a run file's name (<key>-<start>-<token>.run).
std::string TokenOfRunFile(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    if (name.size() < kTokenLength + 5) return {};
    const std::string token = name.substr(name.size() - 4 - kTokenLength, kTokenLength);
    return IsHex(token) && name[name.size() - 5 - kTokenLength] == '-' ? token : std::string();
}

}  // namespace

namespace detail {

void AppendEscapedField(std::string& out, std::string_view field) {
    if (field.empty()) {
        out += '%';
        return;
    }
    // Written in place, room for the longest form made first: a run writes
    // three fields a file into a line whose buffer it keeps.
    const std::size_t start = out.size();
    out.resize(start + 3 * field.size());
    char* to = out.data() + start;
    for (const char c : field) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b == '%' || b == 0x7F) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            *to++ = '%';
            *to++ = kHex[b >> 4];
            *to++ = kHex[b & 0xF];
        } else {
            *to++ = c;
        }
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
}

std::string EscapeField(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    AppendEscapedField(out, field);
    return out;
}

bool UnescapeField(std::string_view field, std::string& out) {
    out.clear();
    if (field == "%") return true;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            out += field[i];
            continue;
        }
        if (i + 2 >= field.size()) return false;
        const std::string hex(field.substr(i + 1, 2));
        if (hex.size() != 2 || !std::isxdigit(static_cast<unsigned char>(hex[0])) ||
            !std::isxdigit(static_cast<unsigned char>(hex[1]))) {
            return false;
        }
        out += static_cast<char>(std::stoi(hex, nullptr, 16));
        i += 2;
    }
    return true;
}

bool ParseRun(std::string_view text, JournalRun& run) {
    run = JournalRun{};
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t newline = text.find('\n', start);
        // A last line without its end was cut by a crash.
        if (newline == std::string_view::npos) break;
        const std::vector<std::string_view> f = Fields(text.substr(start, newline - start));
        start = newline + 1;
        ++lineNumber;
        if (lineNumber == 1) {
            if (f.size() != 4 || f[0] != "quillow-journal" || f[1] != "1" ||
                f[2].size() != kTokenLength || !IsHex(f[2]) || !ParseNumber(f[3], run.startedNs)) {
                return false;
            }
            run.token = std::string(f[2]);
            continue;
        }
        if (f.empty()) continue;
        long id = -1;
        if (f[0] == "F" && f.size() == 4) {
            UnescapeField(f[1], run.folder.canonicalPath);
            UnescapeField(f[2], run.folder.volume);
            UnescapeField(f[3], run.folder.pathInVolume);
        } else if (f[0] == "R" && f.size() == 7 && ParseNumber(f[1], id) &&
                   id == static_cast<long>(run.steps.size())) {
            JournalStep step;
            if (UnescapeField(f[2], step.oldName) && UnescapeField(f[3], step.recoveryName) &&
                UnescapeField(f[4], step.newName) && ParseNumber(f[5], step.stamp.size) &&
                ParseNumber(f[6], step.stamp.mtimeNs)) {
                run.steps.push_back(std::move(step));
            }
        } else if (f[0] == "A" && f.size() == 6 && ParseNumber(f[1], id) &&
                   id == static_cast<long>(run.steps.size())) {
            JournalStep step;
            step.kind = JournalStep::Kind::Aside;
            if (UnescapeField(f[2], step.oldName) && UnescapeField(f[3], step.recoveryName) &&
                ParseNumber(f[4], step.stamp.size) && ParseNumber(f[5], step.stamp.mtimeNs)) {
                run.steps.push_back(std::move(step));
            }
        } else if (f[0] == "E" && f.size() == 1) {
            run.settled = true;
        } else if ((f[0] == "P" || f[0] == "D") && f.size() == 2 && ParseNumber(f[1], id) &&
                   id >= 0 && id < static_cast<long>(run.steps.size())) {
            (f[0] == "P" ? run.steps[static_cast<std::size_t>(id)].holdsName
                         : run.steps[static_cast<std::size_t>(id)].done) = true;
        }
    }
    return lineNumber >= 1;
}

}  // namespace detail

std::string NewRunToken() {
    std::random_device device;
    std::mt19937_64 rng((static_cast<std::uint64_t>(device()) << 32) ^ device() ^
                        static_cast<std::uint64_t>(NowNs()));
    char text[kTokenLength + 1];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(rng() & 0xFFFFFFFFu));
    return text;
}

std::string_view TokenOfName(std::string_view name) {
    for (const std::string_view mark : {kRecoveryMark, kAsideMark}) {
        const std::size_t tail = mark.size() + kTokenLength;
        if (name.size() <= tail) continue;
        const std::size_t at = name.size() - tail;
        if (name.compare(at, mark.size(), mark) != 0) continue;
        const std::string_view token = name.substr(name.size() - kTokenLength);
        if (IsHex(token)) return token;
    }
    return {};
}

std::string NameBeforeMark(std::string_view name) {
    if (TokenOfName(name).empty()) return {};
    for (const std::string_view mark : {kRecoveryMark, kAsideMark}) {
        const std::size_t tail = mark.size() + kTokenLength;
        if (name.compare(name.size() - tail, mark.size(), mark) == 0) {
            return std::string(name.substr(0, name.size() - tail));
        }
    }
    return {};
}

bool IsOwnRename(const JournalStep& step) {
    // Not the putting right of an earlier run's leftover.
    return step.kind == JournalStep::Kind::Rename && TokenOfName(step.oldName).empty() &&
           TokenOfName(step.newName).empty();
}

bool MayBeDone(const JournalRun& run, const JournalStep& step) {
    // A step's completion is written with the next line: only the last step
    // of a run that did not end may have completed unrecorded.
    return step.done || (!run.settled && !run.steps.empty() && &step == &run.steps.back());
}

const JournalStep* JournalRun::StepFor(std::string_view name) const {
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        // A completed step's file has left the name: what is there now was
        // put there by a later step of the run (one whose record a power
        // cut may have lost, as the name may be used again).
        if (it->recoveryName == name && !it->done) return &*it;
    }
    return nullptr;
}

std::vector<JournalRun> ReadJournal(const std::string& stateFolder, const FolderIdentity& folder) {
    std::vector<JournalRun> runs;
    if (stateFolder.empty()) return runs;
    for (const auto& file : RunFiles(stateFolder, FolderKey(folder))) {
        JournalRun run;
        if (ReadRunFile(file, run)) runs.push_back(std::move(run));
    }
    return runs;
}

std::optional<JournalRun> LastJournalRun(const std::string& folder,
                                         const std::string& stateFolder) {
    FolderIdentity identity;
    if (!IdentifyFolder(folder, identity)) return std::nullopt;
    std::vector<JournalRun> runs = ReadJournal(stateFolder, identity);
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
        for (const JournalStep& step : it->steps) {
            if (IsOwnRename(step) && MayBeDone(*it, step)) return std::move(*it);
        }
    }
    return std::nullopt;
}

RunJournal::RunJournal() : RunJournal(StateFolder()) {}

RunJournal::RunJournal(std::string stateFolder)
    : stateFolder_(std::move(stateFolder)), token_(NewRunToken()) {}

RunJournal::~RunJournal() { Close(); }

void RunJournal::Close() {
    if (fd_ >= 0) (void)Write(open_.empty() ? "E\n" : "");
#ifdef _WIN32
    if (fd_ >= 0) ::_close(fd_);
#else
    if (fd_ >= 0) {
        UnmapWindow();
        // The space reserved beyond the lines goes; a run killed before this
        // leaves zeros there, which no line ends in.
        (void)::ftruncate(fd_, static_cast<off_t>(length_));
        ::close(fd_);
    }
    if (lockFd_ >= 0) ::close(lockFd_);
    lockFd_ = -1;
    length_ = 0;
    mapping_ = true;
#endif
    runFolder_.Close();
    fd_ = -1;
    runFile_.clear();
    earlier_.clear();
    durable_ = false;
    nextId_ = 0;
    open_.clear();
    doneLines_.clear();
}

bool RunJournal::Open(const std::string& folder) {
    // A new run: its own token and file (one access may serve many runs).
    Close();
    token_ = NewRunToken();
    if (stateFolder_.empty() || !IdentifyFolder(folder, identity_)) return false;
    std::error_code error;
    std::filesystem::create_directories(PathOf(JournalFolder(stateFolder_)), error);
    if (error) return false;
    const std::string key = FolderKey(identity_);
    std::vector<std::filesystem::path> files = RunFiles(stateFolder_, key);
    // Room for this run among the runs kept.
    while (files.size() > kRunsKept - 1) {
        std::filesystem::remove(files.front(), error);
        files.erase(files.begin());
    }
    ListEarlier(files);
    startedNs_ = NowNs();
    char start[24];
    std::snprintf(start, sizeof start, "%020lld", static_cast<long long>(startedNs_));
#ifdef _WIN32
    runFile_ = JournalFolder(stateFolder_) + "\\" + key + "-" + start + "-" + token_ + ".run";
#else
    runFile_ = JournalFolder(stateFolder_) + "/" + key + "-" + start + "-" + token_ + ".run";
#endif
    runFolder_.Open(folder);
    return true;
}

bool RunJournal::OpenToRead(const std::string& folder) {
    Close();
    if (stateFolder_.empty() || !IdentifyFolder(folder, identity_)) return false;
    ListEarlier(RunFiles(stateFolder_, FolderKey(identity_)));
    return true;
}

void RunJournal::ListEarlier(const std::vector<std::filesystem::path>& files) {
    for (const auto& file : files) {
        const std::string token = TokenOfRunFile(file);
        if (!token.empty()) earlier_.push_back({file, token});
    }
}

bool RunJournal::IsSettled(EarlierRun& earlier) {
    if (!earlier.settled) earlier.settled = EndsSettled(earlier.path);
    return *earlier.settled;
}

const JournalRun* RunJournal::RunOf(EarlierRun& earlier) {
    if (!earlier.run) {
        JournalRun run;
        // A file whose header names another token is no record of this one.
        earlier.run = ReadRunFile(earlier.path, run) && run.token == earlier.token
                          ? std::move(run)
                          : JournalRun{};
    }
    return earlier.run->token.empty() ? nullptr : &*earlier.run;
}

std::vector<std::string> RunJournal::EarlierTokens() const {
    std::vector<std::string> tokens;
    for (const EarlierRun& earlier : earlier_) tokens.push_back(earlier.token);
    return tokens;
}

const JournalRun* RunJournal::RunOfName(std::string_view name) const {
    const std::string_view token = TokenOfName(name);
    if (token.empty()) return nullptr;
    for (EarlierRun& earlier : earlier_) {
        if (earlier.token == token) return RunOf(earlier);
    }
    return nullptr;
}

std::vector<const JournalRun*> RunJournal::UnsettledRuns() const {
    std::vector<const JournalRun*> runs;
    for (EarlierRun& earlier : earlier_) {
        if (IsSettled(earlier)) continue;
        if (const JournalRun* run = RunOf(earlier)) runs.push_back(run);
    }
    return runs;
}

bool RunJournal::StartFile() {
    if (fd_ >= 0) return true;
    if (runFile_.empty()) return false;
#ifdef _WIN32
    std::wstring wide;
    if (!ToUtf16(runFile_, wide)) return false;
    // Others may read it, not write: that tells them the run lives.
    fd_ = ::_wsopen(wide.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_APPEND | _O_BINARY,
                    _SH_DENYWR, _S_IREAD | _S_IWRITE);
#else
    // Read and write: a mapping the lines are stored into needs both.
    fd_ = ::open(runFile_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // Held while the run lives, and gone with the process however it ends:
    // on an opening of its own, never the mapped one. A killed process's
    // mapping may outlive it for a while (the system tears a threaded
    // process's memory down later), and a lock on the opening it maps would
    // then tell the next run that the killed one still works. Opened for
    // writing too: where flock is made of byte-range locks (NFS), an
    // exclusive one needs that.
    if (fd_ >= 0) {
        lockFd_ = ::open(runFile_.c_str(), O_RDWR | O_CLOEXEC);
        if (lockFd_ >= 0) (void)::flock(lockFd_, LOCK_EX | LOCK_NB);
    }
#endif
    if (fd_ < 0) return false;
    return WriteNow("quillow-journal 1 " + token_ + " " + std::to_string(startedNs_) + "\nF " +
                 detail::EscapeField(identity_.canonicalPath) + " " +
                 detail::EscapeField(identity_.volume) + " " +
                 detail::EscapeField(identity_.pathInVolume) + "\n");
}

bool RunJournal::Write(const std::string& line) {
    if (doneLines_.empty()) return WriteNow(line);
    // The completions waiting go out in the same write as the line (the
    // buffer is kept: a run writes one such pair per file).
    doneLines_ += line;
    const bool written = WriteNow(doneLines_);
    doneLines_.clear();
    return written;
}

bool RunJournal::WriteNow(const std::string& line) {
#ifdef _WIN32
    std::size_t written = 0;
    while (written < line.size()) {
        const int got = ::_write(fd_, line.data() + written,
                                 static_cast<unsigned>(line.size() - written));
        if (got <= 0) return false;
        written += static_cast<std::size_t>(got);
    }
    return true;
#else
    // Line by line, each one's newline stored after the rest of it: a
    // process killed in the middle of a copy leaves a line without its end,
    // which a reader ignores, never one with bytes missing.
    std::string_view text(line);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::size_t size = end == std::string_view::npos ? text.size() : end + 1;
        if (!Store(text.substr(0, size))) return false;
        text.remove_prefix(size);
    }
    return true;
#endif
}

#ifndef _WIN32
namespace {
constexpr std::uint64_t kWindowBytes = 256 * 1024;
}  // namespace

bool RunJournal::MapWindow() {
    UnmapWindow();
    static const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t start = length_ / page * page;
    // Reserved first: a store into a hole the disk has no room for would
    // kill the process.
    if (::posix_fallocate(fd_, static_cast<off_t>(start), static_cast<off_t>(kWindowBytes)) != 0) {
        return false;
    }
    void* window = ::mmap(nullptr, kWindowBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd_,
                          static_cast<off_t>(start));
    if (window == MAP_FAILED) return false;
    window_ = static_cast<char*>(window);
    windowStart_ = start;
    return true;
}

void RunJournal::UnmapWindow() {
    if (window_ != nullptr) ::munmap(window_, kWindowBytes);
    window_ = nullptr;
}

bool RunJournal::Store(std::string_view text) {
    if (mapping_ && (window_ == nullptr || length_ + text.size() > windowStart_ + kWindowBytes)) {
        // A file system that cannot reserve or map (or a line longer than a
        // window) is written to plainly, from here on.
        mapping_ = MapWindow() && length_ + text.size() <= windowStart_ + kWindowBytes;
        if (!mapping_) UnmapWindow();
    }
    if (!mapping_) {
        std::size_t written = 0;
        while (written < text.size()) {
            const ssize_t got = ::pwrite(fd_, text.data() + written, text.size() - written,
                                         static_cast<off_t>(length_ + written));
            if (got <= 0) return false;
            written += static_cast<std::size_t>(got);
        }
        length_ += text.size();
        return true;
    }
    char* at = window_ + (length_ - windowStart_);
    if (text.size() > 1) std::memcpy(at, text.data(), text.size() - 1);
    // The compiler keeps the last byte's store after the others; a process
    // stops between two instructions, so what was stored before stays.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    at[text.size() - 1] = text.back();
    length_ += text.size();
    return true;
}
#endif

long RunJournal::Announce(const JournalStep& step) {
    if (!StartFile()) return -1;
    const long id = nextId_;
    // Built in place: one line per rename of the run.
    std::string& line = lineBuffer_;
    line.clear();
    line += step.kind == JournalStep::Kind::Rename ? "R " : "A ";
    AppendNumber(line, id);
    line += ' ';
    detail::AppendEscapedField(line, step.oldName);
    line += ' ';
    detail::AppendEscapedField(line, step.recoveryName);
    line += ' ';
    if (step.kind == JournalStep::Kind::Rename) {
        detail::AppendEscapedField(line, step.newName);
        line += ' ';
    }
    AppendNumber(line, step.stamp.size);
    line += ' ';
    AppendNumber(line, step.stamp.mtimeNs);
    line += '\n';
    if (!Write(line)) return -1;
    ++nextId_;
    open_.push_back(id);
    return id;
}

bool RunJournal::HoldingName(long id) {
    if (id < 0 || !Write("P " + std::to_string(id) + "\n")) return false;
#ifndef _WIN32
    // The placeholder is told from a stray empty file by the journal's time,
    // which a store into a page already written does not move.
    if (mapping_) (void)::futimens(fd_, nullptr);
#endif
    return true;
}

void RunJournal::Done(long id) {
    if (id < 0 || fd_ < 0) return;
    doneLines_ += "D ";
    AppendNumber(doneLines_, id);
    doneLines_ += '\n';
    Settled(id);
}

void RunJournal::Settled(long id) {
    const auto it = std::find(open_.rbegin(), open_.rend(), id);
    if (it != open_.rend()) open_.erase(std::next(it).base());
}

bool RunJournal::MakeDurable() {
    if (durable_) return true;
    if (!StartFile()) return false;
#ifdef _WIN32
    durable_ = ::_commit(fd_) == 0;
#else
    durable_ = (window_ == nullptr || ::msync(window_, kWindowBytes, MS_SYNC) == 0) &&
               ::fdatasync(fd_) == 0;
    // The file's own entry in its folder, too.
    const int folder = ::open(JournalFolder(stateFolder_).c_str(), O_RDONLY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
#endif
    return durable_;
}

}  // namespace quillow::platform
