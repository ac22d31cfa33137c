// The journal's runs: reading a run file back as input from anyone, listing
// a folder's runs, pruning them, and writing this run's record.
//
// One file per run: <state>/journal/<folder key>-<start ns>-<token>.run, in
// the lines of platform/JournalFormat.h.
#include "platform/Journal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/FileStamp.h"
#include "platform/FolderOps.h"
#include "platform/JournalFile.h"
#include "platform/TokenNames.h"

namespace quillow::platform {

namespace {

using detail::JournalReader;

// Wall-clock time, so it can step back when the clock is set. Two runs may therefore sort in
// another order than they happened.
std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string InJournal(const std::string& journal, const std::string& name) {
#ifdef _WIN32
    return journal + "\\" + name;
#else
    return journal + "/" + name;
#endif
}

// <key>-<start>-<token>.run: the key and the token, or false.
bool SplitRunFileName(std::string_view name, std::string_view& key, std::string_view& token) {
    // The start between the two dashes is not checked, and neither is the key's alphabet: a
    // fixed-width key in front and a fixed-width token at the back are enough to cut the name.
    // Both views point into `name`, so they must not outlive it.
    constexpr std::size_t kKey = 16;
    constexpr std::string_view kSuffix = ".run";
    if (name.size() < kKey + 2 + kTokenLength + kSuffix.size() ||
        name.substr(name.size() - kSuffix.size()) != kSuffix) {
        return false;
    }
    key = name.substr(0, kKey);
    token = name.substr(name.size() - kSuffix.size() - kTokenLength, kTokenLength);
    return name[kKey] == '-' && name[name.size() - kSuffix.size() - kTokenLength - 1] == '-' &&
           IsToken(token);
}

// FNV-1a with the constants of FolderKeyOf, used here only to index recovery names in memory. Two
// names may share a hash, so a match is a candidate until the name itself is compared.
std::uint64_t HashOf(std::string_view text) {
    std::uint64_t hash = 1469598103934665603ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// The flags of a step's entry.
enum : std::uint8_t {
    // One byte per step holds what the later mark lines said of it. Two combinations matter: a
    // step is completed with any of kDone, kBack or kUnmoved, and its placeholder stands with
    // kHolds but not kGone. Marks P then X give 2 | 4 = 6, not standing; a further P clears kGone
    // and leaves 2, standing again.
    kAside = 1 << 0,
    kHolds = 1 << 1,
    kGone = 1 << 2,
    kDone = 1 << 3,
    kBack = 1 << 4,
    kUnmoved = 1 << 5,
};

// Lines of a run file, one at a time, in bounded memory.
class LineReader {
public:
    // Keeps a reference to the reader, which must outlive this object.
    explicit LineReader(const JournalReader& file) : file_(file) {}
    // The next whole line (without its newline) and its offset; false at
    // the end of the data (the end of the file, a cut last line, or the
    // zeros a killed run leaves after its lines), or, with `tooLong`, at a
    // line longer than any the format has.
    bool Next(std::string_view& line, std::uint64_t& offset, bool& tooLong, bool& failed) {
        tooLong = false;
        failed = false;
        for (;;) {
            const char* begin = buffer_.data() + start_;
            const char* end = buffer_.data() + filled_;
            const char* newline = static_cast<const char*>(std::memchr(begin, '\n', end - begin));
            const char* zero = static_cast<const char*>(std::memchr(begin, '\0', end - begin));
            // A zero ends the data only when it comes before the next newline; whole lines in
            // front of it are still handed out first.
            if (zero != nullptr && (newline == nullptr || zero < newline)) return false;
            if (newline != nullptr) {
                // The view points into the buffer, and the next call may move or overwrite those
                // bytes, so a line must be used up before asking for another.
                line = std::string_view(begin, static_cast<std::size_t>(newline - begin));
                offset = fileOffset_ + start_;
                start_ += line.size() + 1;
                if (line.size() > journal::kMaxLine) {
                    tooLong = true;
                    return false;
                }
                return true;
            }
            // No newline in more bytes than a line may have: refused before reading on. It also
            // means that at most kMaxLine bytes are carried over below, which leaves room for the
            // read as long as kMaxLine stays under the buffer's size.
            if (filled_ - start_ > journal::kMaxLine) {
                tooLong = true;
                return false;
            }
            if (eof_) return false;
            // Keep the line begun, read more after it.
            std::memmove(buffer_.data(), begin, filled_ - start_);
            // Offsets stay true to the file across the move. With start_ 100 and filled_ 150, the
            // 50 bytes left go to the front, fileOffset_ grows by 100, and the next read continues
            // at fileOffset_ + 50.
            fileOffset_ += start_;
            filled_ -= start_;
            start_ = 0;
            const std::int64_t got =
                file_.ReadAt(fileOffset_ + filled_, buffer_.data() + filled_, buffer_.size() - filled_);
            if (got < 0) {
                failed = true;
                return false;
            }
            // The loop goes round once more and stops at the eof_ test, so a last line without a
            // newline is dropped without an error.
            if (got == 0) eof_ = true;
            filled_ += static_cast<std::size_t>(got);
        }
    }

private:
    const JournalReader& file_;
    std::vector<char> buffer_ = std::vector<char>(64 * 1024);
    std::size_t start_ = 0;
    std::size_t filled_ = 0;
    std::uint64_t fileOffset_ = 0;  // of buffer_[0]
    bool eof_ = false;
};

}  // namespace

// ------------------------------------------------------------------ RunRecord

RunRecord::RunRecord() = default;
RunRecord::~RunRecord() = default;
RunRecord::RunRecord(RunRecord&&) noexcept = default;
RunRecord& RunRecord::operator=(RunRecord&&) noexcept = default;

// Reads the file once from start to end, keeping for each step only its offset and flags; Step()
// fetches the text again when it is asked for. On false the record has no steps, but header fields
// read before the fault may remain, so callers must go by the result.
bool RunRecord::Load(const std::string& path, std::string_view token, JournalProblem& problem) {
    *this = RunRecord{};
    path_ = path;
    // A file named as a run file is the run its name gives: a header of
    // another token is refused whoever asks.
    std::string_view namedKey;
    std::string_view namedToken;
    const std::size_t nameStart = path.find_last_of(
#ifdef _WIN32
        "\\/:"
#else
        "/"
#endif
    );
    if (token.empty() && SplitRunFileName(std::string_view(path).substr(
                                              nameStart == std::string::npos ? 0 : nameStart + 1),
                                          namedKey, namedToken)) {
        token = namedToken;
    }
    problem = JournalProblem{path, 0, {}};
    // Handed to reader_ only once every line has been accepted. Until then Step() answers false.
    auto reader = std::make_unique<JournalReader>();
    if (!reader->Open(path, problem.what)) return false;
    LineReader lines(*reader);
    std::string_view text;
    std::uint64_t offset = 0;
    bool tooLong = false;
    bool failed = false;
    std::size_t number = 0;
    journal::Line line;
    std::string fault;
    const auto refuse = [&](const std::string& what) {
        problem.line = number;
        problem.what = what;
        steps_.clear();
        return false;
    };
    while (lines.Next(text, offset, tooLong, failed)) {
        ++number;
        // The first line is parsed without a token because the header is what supplies it; the
        // lines after it are parsed with the header's token.
        if (!journal::ParseLine(text, number == 1 ? std::string_view() : std::string_view(token_),
                                line, fault)) {
            return refuse(fault);
        }
        switch (line.kind) {
            case journal::Line::Kind::Header:
                if (!token.empty() && line.token != token) {
                    return refuse("заголовок называет другой запуск");
                }
                token_ = line.token;
                startedNs_ = line.startedNs;
                action_ = line.action;
                version_ = line.version;
                break;
            case journal::Line::Kind::Folder:
                folderPath_ = line.canonicalPath;
                volume_ = line.volume;
                pathInVolume_ = line.pathInVolume;
                break;
            case journal::Line::Kind::Undoes:
                undoes_.push_back(line.token);
                break;
            case journal::Line::Kind::Step:
                // Numbered in order, each once.
                if (line.id != static_cast<long>(steps_.size())) return refuse("шаг не по порядку");
                // The check above makes a step's id its index in steps_: after steps 0 and 1 only
                // id 2 is accepted. Marks, StepFor and Step all rely on this.
                steps_.push_back(
                    {offset, static_cast<std::uint8_t>(
                                 line.step.kind == JournalStep::Kind::Aside ? kAside : 0)});
                break;
            case journal::Line::Kind::Mark: {
                // A mark may only follow the line of its step, since the flags it sets live in
                // that step's entry.
                if (line.id >= static_cast<long>(steps_.size())) {
                    return refuse("отметка шага, которого нет");
                }
                static constexpr struct {
                    char mark;
                    std::uint8_t flag;
                } kMarks[] = {{'P', kHolds}, {'X', kGone}, {'D', kDone}, {'B', kBack}, {'N', kUnmoved}};
                std::uint8_t& flags = steps_[static_cast<std::size_t>(line.id)].flags;
                // A placeholder made after one that went (at the old name,
                // the file going back) may stand again.
                if (line.mark == 'P') flags &= static_cast<std::uint8_t>(~kGone);
                for (const auto& m : kMarks) {
                    if (m.mark == line.mark) flags |= m.flag;
                }
                break;
            }
            case journal::Line::Kind::End:
                settled_ = true;
                break;
        }
    }
    if (failed) return refuse(detail::LastErrorText());
    if (tooLong) {
        // The reader gave this line up without returning it, so it has not been counted yet; the
        // problem must name it, not the line before.
        ++number;
        return refuse("строка длиннее любой строки журнала");
    }
    // Also reached when the file is empty, begins with zeros, or was cut inside its first line.
    if (number == 0) return refuse("нет заголовка журнала");
    if (version_ == 1) {
        // Version 1 wrote no line for a placeholder gone: a completed step's
        // placeholder was taken over or removed with it.
        for (Entry& entry : steps_) {
            if ((entry.flags & (kDone | kBack | kUnmoved)) != 0) entry.flags |= kGone;
        }
    }
    // Taken once, at load: a run that ends later still counts as alive in this record.
    alive_ = detail::RunFileAlive(path);
    lastWriteNs_ = reader->ModifiedNs();
    reader_ = std::move(reader);
    // The names of the steps that may have left something, for StepFor.
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        const std::uint8_t flags = steps_[i].flags;
        const bool completed = (flags & (kDone | kBack | kUnmoved)) != 0;
        const bool standing = (flags & kHolds) != 0 && (flags & kGone) == 0;
        // Only steps that may have left something are read again, which keeps loading a long
        // finished run cheap. A completed step whose placeholder still stands is read to prove its
        // line is intact, but it is not indexed, as StepFor answers for uncompleted steps only.
        if (completed && !standing) continue;
        JournalStep step;
        if (!Step(i, step)) return refuse("файл журнала изменился при чтении");
        if (!completed) open_.emplace_back(HashOf(step.recoveryName), static_cast<std::uint32_t>(i));
    }
    // Ordered by hash, then by step number, as the binary search in StepFor needs.
    std::sort(open_.begin(), open_.end());
    return true;
}

// Reads the step's line again at its remembered offset and lays the flags gathered by Load over
// it, since the line itself was written before any of its marks. `step` is left untouched when the
// answer is false.
bool RunRecord::Step(std::size_t i, JournalStep& step) const {
    if (i >= steps_.size() || !reader_) return false;
    // One byte more than the longest line, for its newline; without the newline in reach the line
    // is not accepted.
    char buffer[journal::kMaxLine + 1];
    const std::int64_t got = reader_->ReadAt(steps_[i].offset, buffer, sizeof buffer);
    if (got <= 0) return false;
    const std::string_view read(buffer, static_cast<std::size_t>(got));
    const std::size_t newline = read.find('\n');
    if (newline == std::string_view::npos) return false;
    journal::Line line;
    std::string fault;
    // The file may have changed since Load, so the kind and the number are compared again rather
    // than taken from the index.
    if (!journal::ParseLine(read.substr(0, newline), token_, line, fault) ||
        line.kind != journal::Line::Kind::Step || line.id != static_cast<long>(i)) {
        return false;
    }
    step = std::move(line.step);
    const std::uint8_t flags = steps_[i].flags;
    step.holdsName = (flags & kHolds) != 0;
    step.placeholderGone = (flags & kGone) != 0;
    step.done = (flags & kDone) != 0;
    step.back = (flags & kBack) != 0;
    step.unmoved = (flags & kUnmoved) != 0;
    return true;
}

// Says whether the rename of a step may have taken place. In an unended run of three steps without
// marks, step 2 may be done, while 0 and 1 may not: a completion of step 1 would have been written
// along with the line of step 2.
bool RunRecord::MayBeDone(std::size_t i) const {
    if (i >= steps_.size()) return false;
    const std::uint8_t flags = steps_[i].flags;
    if ((flags & (kBack | kUnmoved)) != 0) return false;
    // A step's completion is written with the next line: only the last step
    // of a run that did not end may have completed unrecorded.
    return (flags & kDone) != 0 || (!settled_ && i + 1 == steps_.size());
}

// The number of the uncompleted step with this recovery name, or -1. When several steps used the
// name, the latest wins.
long RunRecord::StepFor(std::string_view name) const {
    const std::uint64_t hash = HashOf(name);
    // The largest index paired with the hash lands just past the last entry of that hash, so
    // walking back meets the highest step number first and stops at the first other hash.
    auto it = std::upper_bound(open_.begin(), open_.end(),
                               std::make_pair(hash, std::numeric_limits<std::uint32_t>::max()));
    while (it != open_.begin()) {
        --it;
        if (it->first != hash) break;
        JournalStep step;
        // Equal hashes do not prove equal names, so the name is read from the file before the step
        // is accepted.
        if (Step(it->second, step) && step.recoveryName == name) return static_cast<long>(it->second);
    }
    return -1;
}

// Steps a recovery still has to look at, in the order they were announced. A completed step is
// among them while its placeholder is recorded as standing.
std::vector<std::size_t> RunRecord::OpenSteps() const {
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        const std::uint8_t flags = steps_[i].flags;
        const bool completed = (flags & (kDone | kBack | kUnmoved)) != 0;
        const bool standing = (flags & kHolds) != 0 && (flags & kGone) == 0;
        if (!completed || standing) open.push_back(i);
    }
    return open;
}

// ------------------------------------------------------------------ listing

namespace {

// The run files of `keys` in the journal folder, oldest first.
std::vector<std::string> RunFilesWithKeys(const std::string& journal,
                                          const std::vector<std::string>& keys) {
    std::vector<std::string> names;
    std::string reason;
    // The reason is not passed on: a caller cannot tell a journal folder that failed to list from
    // one without runs.
    detail::ListJournalFolder(journal, names, reason);
    // Their names sort by start after the key.
    std::vector<std::pair<std::string, std::string>> found;  // (start and token, name)
    for (const std::string& name : names) {
        std::string_view key;
        std::string_view token;
        if (!SplitRunFileName(name, key, token)) continue;
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) continue;
        // The key is cut off before sorting so that runs filed under the current and the legacy
        // key mix by time; with it, all runs of one key would come before those of the other.
        found.emplace_back(name.substr(key.size() + 1), name);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (const auto& [start, name] : found) paths.push_back(InJournal(journal, name));
    return paths;
}

}  // namespace

// Searches under both keys, so that runs filed under the older one are still found. Without a
// state folder there are none.
std::vector<std::string> RunFilesOf(const std::string& stateFolder, const FolderIdentity& folder) {
    if (stateFolder.empty()) return {};
    std::vector<std::string> keys{folder.Key()};
    if (!folder.legacyKey.empty()) keys.push_back(folder.legacyKey);
    return RunFilesWithKeys(detail::JournalFolderOf(stateFolder), keys);
}

// ------------------------------------------------------------------ RunJournal

namespace {

// The words shown when no journal can be kept: the journal folder and the reason, the folder alone
// when the reason is empty, or a fixed text when there is no state folder at all.
std::string UnavailableText(const std::string& stateFolder, const std::string& reason) {
    const std::string where = stateFolder.empty() ? std::string("папка состояния не определена")
                                                  : detail::JournalFolderOf(stateFolder);
    return reason.empty() ? where : where + ": " + reason;
}

}  // namespace

// An empty answer means the journal is usable; otherwise the text is worded by the same helper as
// the one Fail() stores.
std::string JournalForecast(const std::string& stateFolder) {
    if (stateFolder.empty()) return UnavailableText(stateFolder, {});
    std::string reason;
    if (!detail::JournalFolderUsable(detail::JournalFolderOf(stateFolder), reason)) {
        return UnavailableText(stateFolder, reason);
    }
    return {};
}

RunJournal::RunJournal() : RunJournal(StateFolder()) {}

// This token serves until Open(), which draws a new one for each run.
RunJournal::RunJournal(std::string stateFolder)
    : stateFolder_(std::move(stateFolder)), token_(NewRunToken()) {}

RunJournal::~RunJournal() { Close(); }

bool RunJournal::IsOpen() const { return writer_ != nullptr && writer_->IsOpen(); }

// Gives up the journal but not the run: with the writer gone IsOpen() is false, and the later
// recording calls do nothing or return false or -1. What was already written stays on disk without
// an end line. The text in unavailable_ outlives Close() and is cleared by the next Open() or
// OpenToRead().
void RunJournal::Fail(const std::string& reason) {
    unavailable_ = UnavailableText(stateFolder_, reason);
    if (writer_) writer_->Close();
    writer_.reset();
}

// Fills identity_ and appends to earlier_ without clearing it, so the callers run Close() first or
// runs would be listed twice.
bool RunJournal::List(const std::string& folder) {
    if (!IdentifyFolder(folder, identity_)) return false;
    for (const std::string& path : RunFilesOf(stateFolder_, identity_)) {
        std::string_view key;
        std::string_view token;
        // InJournal joined the folder and the name with one separator, hence the + 1.
        const std::string name = path.substr(detail::JournalFolderOf(stateFolder_).size() + 1);
        if (SplitRunFileName(name, key, token)) earlier_.push_back({path, std::string(token)});
    }
    return true;
}

// Lists earlier runs without creating a file of its own. No writer exists afterwards, so the
// recording calls have no effect.
bool RunJournal::OpenToRead(const std::string& folder) {
    Close();
    unavailable_.clear();
    if (stateFolder_.empty()) return false;
    return List(folder);
}

bool RunJournal::Open(const std::string& folder, RunAction action) {
    // A new run: its own token and file (one access may serve many runs).
    Close();
    unavailable_.clear();
    token_ = NewRunToken();
    // The earlier runs are listed before this run's file is made, so it never counts among them.
    // Without a state folder the identity is still needed for the spelling used just below.
    const bool listed = stateFolder_.empty() ? IdentifyFolder(folder, identity_) : List(folder);
    // Every run changes the folder through the one spelling its volume
    // stores, whatever path it was given.
    runFolder_.Open(folder, listed && !identity_.canonicalPath.empty() ? identity_.canonicalPath
                                                                       : folder);
    if (stateFolder_.empty()) {
        Fail({});
        return false;
    }
    if (!listed) {
        // No folder to record a run of: nothing the journal could be blamed for.
        return false;
    }
    const std::string journal = detail::JournalFolderOf(stateFolder_);
    std::string reason;
    if (!detail::MakeJournalFolder(journal, reason)) {
        Fail(reason);
        return false;
    }
    // Needs earlier_ from List(), and comes before the new file is created because it leaves room
    // for exactly that one.
    Prune();
    startedNs_ = NowNs();
    char start[24];
    // Padded to 20 digits so that names sort by time as plain text: unpadded, "9" would come after
    // "10". The largest 64-bit value has 19 digits, so buffer and width suffice.
    std::snprintf(start, sizeof start, "%020lld", static_cast<long long>(startedNs_));
    runFile_ = InJournal(journal, identity_.Key() + "-" + start + "-" + token_ + ".run");
    writer_ = std::make_unique<detail::JournalWriter>();
    if (!writer_->Create(runFile_, reason) ||
        !writer_->Append(journal::HeaderLines(token_, startedNs_, action, identity_.canonicalPath,
                                              identity_.volume, identity_.pathInVolume),
                         reason)) {
        // A file that was made but has no whole header would be refused by every later Load, so it
        // is removed. It is closed first, as Windows keeps an open file.
        if (writer_->IsOpen()) {
            writer_->Close();
            detail::RemoveRunFile(runFile_);
        }
        Fail(reason);
        return false;
    }
    return true;
}

// Looks for the settled end through RunFileEndsSettled instead of loading the record. The answer
// is remembered in the entry, so a run that ends afterwards still counts as unsettled here until
// the runs are listed anew.
bool RunJournal::SettledOf(EarlierRun& earlier) const {
    if (!earlier.settled) earlier.settled = detail::RunFileEndsSettled(earlier.path);
    return *earlier.settled;
}

// Loads a record on first use and keeps it in the entry. A failure is remembered too, so each
// unreadable file is reported in problems_ once. The pointer belongs to the entry: do not use it
// after Close(), which the next Open() also calls.
const RunRecord* RunJournal::RecordOf(EarlierRun& earlier) const {
    if (earlier.unreadable) return nullptr;
    if (!earlier.record) {
        auto record = std::make_shared<RunRecord>();
        JournalProblem problem;
        if (!record->Load(earlier.path, earlier.token, problem)) {
            earlier.unreadable = true;
            problems_.push_back(std::move(problem));
            return nullptr;
        }
        earlier.record = std::move(record);
    }
    return earlier.record.get();
}

// Whether a run's file can go without losing what explains a leftover in the folder. A settled run
// needs no further look; any doubt, such as a live run or a step that cannot be read, keeps the
// file.
bool RunJournal::Prunable(EarlierRun& earlier) const {
    if (SettledOf(earlier)) return true;
    const RunRecord* record = RecordOf(earlier);
    // A run file that cannot be read whole may still explain a leftover.
    if (record == nullptr || record->Alive()) return false;
    const auto path = [this](const std::string& name) {
#ifdef _WIN32
        return identity_.canonicalPath + "\\" + name;
#else
        return identity_.canonicalPath + "/" + name;
#endif
    };
    for (const std::size_t i : record->OpenSteps()) {
        JournalStep step;
        if (!record->Step(i, step)) return false;
        // A name it made for a moment that is still there, or a placeholder
        // of its own (or an empty file where one was being made).
        if (!step.Completed() && StampOf(path(step.recoveryName))) return false;
        if (step.PlaceholderMayStand()) {
            const std::optional<FileStamp> there = StampOf(path(step.newName));
            if (there && (there->size == 0 ||
                          detail::HoldsPlaceholderOf(path(step.newName), {record->Token()}))) {
                return false;
            }
        }
    }
    return true;
}

void RunJournal::Prune() {
    // Room for this run among the runs kept, within the bytes kept: the
    // oldest runs that can go, never one whose leftovers may still wait.
    std::uint64_t bytes = 0;
    for (const EarlierRun& earlier : earlier_) bytes += detail::RunFileSize(earlier.path);
    std::size_t count = earlier_.size();
    // Stops one short of the limit: if kRunsKept were 10, it would go on until 9 are left, and the
    // new run makes 10. Runs that must stay are passed over, so both limits can remain exceeded.
    for (auto it = earlier_.begin();
         it != earlier_.end() && (count > journal::kRunsKept - 1 || bytes > journal::kBytesKept);) {
        // The kept tokens are asked first, since Prunable may have to load a whole record and look
        // into the folder.
        if (std::find(kept_.begin(), kept_.end(), it->token) != kept_.end() || !Prunable(*it)) {
            ++it;
            continue;
        }
        const std::uint64_t size = detail::RunFileSize(it->path);
        it->record.reset();  // closed before it goes (Windows keeps an open file)
        if (!detail::RemoveRunFile(it->path)) {
            ++it;
            continue;
        }
        // The size is read again here and the file may have grown since the sum was made; the
        // minimum keeps the unsigned total from wrapping round.
        bytes -= std::min(bytes, size);
        --count;
        it = earlier_.erase(it);
    }
}

std::vector<std::string> RunJournal::EarlierTokens() const {
    std::vector<std::string> tokens;
    for (const EarlierRun& earlier : earlier_) tokens.push_back(earlier.token);
    return tokens;
}

// Looks among this folder's runs first, then among those already found elsewhere, and only then
// through the whole journal folder. Text that is no token never reaches the disk.
const RunRecord* RunJournal::RunOfToken(std::string_view token) const {
    if (!IsToken(token)) return nullptr;
    for (EarlierRun& earlier : earlier_) {
        if (earlier.token == token) return RecordOf(earlier);
    }
    for (EarlierRun& earlier : elsewhere_) {
        if (earlier.token == token) return RecordOf(earlier);
    }
    if (stateFolder_.empty()) return nullptr;
    // The folder moved (or was reached another way) since: the token finds
    // its run, if that run recorded this folder's volume.
    const std::string journal = detail::JournalFolderOf(stateFolder_);
    // Listed once and kept until Close(), since many names may be asked about in a row. Run files
    // that appear meanwhile are not seen.
    if (!journalNames_) {
        journalNames_.emplace();
        std::string reason;
        detail::ListJournalFolder(journal, *journalNames_, reason);
    }
    for (const std::string& name : *journalNames_) {
        std::string_view key;
        std::string_view found;
        if (!SplitRunFileName(name, key, found) || found != token) continue;
        elsewhere_.push_back({InJournal(journal, name), std::string(token)});
        const RunRecord* record = RecordOf(elsewhere_.back());
        if (record != nullptr && record->Volume() == identity_.volume) return record;
    }
    return nullptr;
}

const RunRecord* RunJournal::RunOfName(std::string_view name) const {
    return RunOfToken(TokenOfName(name));
}

// Oldest first, as the runs were listed. Unreadable runs are left out and reported through
// problems_ instead. Alive() is not consulted, so a run still in progress can be among them.
std::vector<const RunRecord*> RunJournal::UnsettledRuns() const {
    std::vector<const RunRecord*> runs;
    for (EarlierRun& earlier : earlier_) {
        if (SettledOf(earlier)) continue;
        if (const RunRecord* record = RecordOf(earlier)) runs.push_back(record);
    }
    return runs;
}

// Puts the waiting completions in front of the new lines in a single append. After Done(0) and
// Announce(1), the file gets the D mark of step 0 and then the line of step 1, the order MayBeDone
// counts on. A failed append ends the journal through Fail().
bool RunJournal::Write(std::string_view lines) {
    if (!IsOpen()) return false;
    std::string reason;
    bool written = true;
    if (!pending_.empty()) {
        // The completions waiting go out with the line (the buffer is kept:
        // a run writes one such pair per file).
        pending_ += lines;
        written = writer_->Append(pending_, reason);
        pending_.clear();
    } else {
        written = writer_->Append(lines, reason);
    }
    if (!written) {
        Fail(reason);
        return false;
    }
    writtenSinceSync_ += lines.size();
    return true;
}

// Records a step's intent and must come before the step is carried out, or a killed run would
// leave a change no record explains. The observer hears of it even without a journal. The -1
// returned then can be passed to the other calls, which ignore it.
long RunJournal::Announce(const JournalStep& step) {
    if (observer_) observer_(step);
    if (!IsOpen()) return -1;
    const long id = nextId_;
    lineBuffer_.clear();
    journal::AppendStepLine(lineBuffer_, id, step, token_);
    if (!Write(lineBuffer_)) return -1;
    // The number is used up only once its line is written, which keeps the ids in the file without
    // gaps, as Load demands.
    ++nextId_;
    open_.push_back(id);
    return id;
}

// Unlike the completions this line is written at once: the placeholder stands in the folder under
// a name a user sees, and a later recovery must know whose it is.
bool RunJournal::HoldingName(long id) {
    if (id < 0 || !IsOpen()) return false;
    std::string line;
    journal::AppendPlaceholderLine(line, id, NowNs());
    if (!Write(line)) return false;
    writer_->Touch();
    holding_.push_back(id);
    return true;
}

namespace {

// Searches from the end, where recent ids are. A reverse iterator's base lies one past its
// element: in {3, 5, 7}, finding 5 gives a base at 7, and only the next iterator's base is at 5.
// An unknown id is ignored.
void Forget(std::vector<long>& ids, long id) {
    const auto it = std::find(ids.rbegin(), ids.rend(), id);
    if (it != ids.rend()) ids.erase(std::next(it).base());
}

}  // namespace

// Only queued, like the three marks below, and written with the next line or at Close(). If the
// process dies before that, the record still shows the placeholder as standing, so a reader has to
// look at the folder itself.
void RunJournal::PlaceholderGone(long id) {
    if (id < 0 || !IsOpen()) return;
    journal::AppendMarkLine(pending_, 'X', id);
    Forget(holding_, id);
}

void RunJournal::Done(long id) {
    if (id < 0 || !IsOpen()) return;
    journal::AppendMarkLine(pending_, 'D', id);
    Forget(open_, id);
}

void RunJournal::Back(long id) {
    if (id < 0 || !IsOpen()) return;
    journal::AppendMarkLine(pending_, 'B', id);
    Forget(open_, id);
}

// Writes N, which Load reads as kUnmoved: the step is over without a move. It concerns this one
// step and does not end the run.
void RunJournal::Settled(long id) {
    if (id < 0 || !IsOpen()) return;
    journal::AppendMarkLine(pending_, 'N', id);
    Forget(open_, id);
}

// Takes no step number, so a run that wrote nothing but such lines is still removed by Close().
// The result can be dropped because Write() has already called Fail() on an error.
void RunJournal::Undoes(const std::string& token) {
    if (IsOpen()) (void)Write("U " + token + "\n");
}

bool RunJournal::MakeDurable() {
    if (!IsOpen()) return false;
    if (!pending_.empty() && !Write({})) return false;
    if (writtenSinceSync_ == 0 && folderSynced_) return true;
    std::string reason;
    // A failed sync ends the journal as a failed write does, and the caller learns from false that
    // it cannot rely on the record.
    if (!writer_->Sync(reason)) {
        Fail(reason);
        return false;
    }
    writtenSinceSync_ = 0;
    folderSynced_ = true;
    return true;
}

// Ends the run and returns the object to its unopened state; calling it again does no harm. The
// end line is written only when no step is open and no placeholder is held. With step 4 announced
// but never marked, the queued marks are still written, but without E, so the next run finds this
// one unsettled. kept_ and unavailable_ are left as they are.
void RunJournal::Close() {
    if (IsOpen()) {
        if (nextId_ == 0 && pending_.empty()) {
            // Nothing to recover or undo: no record.
            writer_->Close();
            detail::RemoveRunFile(runFile_);
        } else {
            (void)Write(open_.empty() && holding_.empty() ? "E\n" : "");
            writer_->Close();
        }
    }
    writer_.reset();
    runFolder_.Close();
    runFile_.clear();
    earlier_.clear();
    elsewhere_.clear();
    journalNames_.reset();
    problems_.clear();
    nextId_ = 0;
    open_.clear();
    holding_.clear();
    pending_.clear();
    writtenSinceSync_ = 0;
    folderSynced_ = false;
}

}  // namespace quillow::platform
