#pragma once
// The journal's files as the system keeps them: a run file written by its
// run (each line's newline stored last), read by later runs as input from
// anyone, and the journal folder listed. posix/ and windows/ each give
// these; internal to platform/.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillow::platform::detail {

// The journal folder of a state folder.
std::string JournalFolderOf(const std::string& stateFolder);
// Makes the journal folder (and the state folder) when missing; false, with
// the system's reason, when it cannot be made or is no folder it may write.
bool MakeJournalFolder(const std::string& folder, std::string& reason);
// Whether MakeJournalFolder and a new run file there would succeed, asked
// without making anything (a dry run's forecast); false with the reason.
bool JournalFolderUsable(const std::string& folder, std::string& reason);
// The names in the journal folder (any kind of entry; the reader checks).
bool ListJournalFolder(const std::string& folder, std::vector<std::string>& names,
                       std::string& reason);
// The size of a run file, 0 when it cannot be told.
std::uint64_t RunFileSize(const std::string& path);
bool RemoveRunFile(const std::string& path);
// Whether the run writing `path` still lives (holds its file locked).
bool RunFileAlive(const std::string& path);
// Whether a run file's last line says the run ended settled; read from its
// end, so that a settled run costs no more than a look. Only a regular file
// answers yes.
bool RunFileEndsSettled(const std::string& path);
// The system's words for its last error (errno, GetLastError()).
std::string LastErrorText();

// A run file opened for reading: only a regular file, never through a
// link, never waiting on the opening.
class JournalReader {
public:
    JournalReader() = default;
    ~JournalReader();
    JournalReader(const JournalReader&) = delete;
    JournalReader& operator=(const JournalReader&) = delete;
    // False, with the reason, when it is not a regular file or cannot be opened.
    bool Open(const std::string& path, std::string& reason);
    // Up to `count` bytes at `offset`, fewer at the end; -1 on failure.
    std::int64_t ReadAt(std::uint64_t offset, char* buffer, std::size_t count) const;
    // The file's modification time, ns since 1970; 0 when unknown.
    std::int64_t ModifiedNs() const;

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

// A run file written by its run. Lines are stored whole: a process killed
// in the middle of a store leaves a line without its newline, which a
// reader ignores, never one with bytes missing. A process killed at any
// instant leaves what it stored in the system's cache, as a write would.
class JournalWriter {
public:
    JournalWriter() = default;
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;
    // Makes the file (never one that exists) and holds it as this run's
    // while the process lives; false with the reason.
    bool Create(const std::string& path, std::string& reason);
    bool IsOpen() const;
    // Appends whole lines; false with the reason when they could not be stored.
    bool Append(std::string_view lines, std::string& reason);
    // What was appended reaches the disk; the first time, the file's entry
    // in its folder too.
    bool Sync(std::string& reason);
    // The file's modification time becomes now: a store into a page already
    // written does not move it, and the recovery tells a placeholder killed
    // before its mark by that time.
    void Touch();
    // The space reserved beyond the lines goes.
    void Close();
    std::uint64_t Length() const { return length_; }

private:
    std::uint64_t length_ = 0;  // bytes of lines in the file
    bool entrySynced_ = false;
    std::string folder_;
#ifdef _WIN32
    int fd_ = -1;
#else
    // The lines are stored into a window of the file mapped in memory: a
    // run writes a line per file, and a system call for each would cost
    // more than the rename it announces. The space is reserved before use,
    // so that a full disk cannot fault a store.
    bool MapWindow();
    void UnmapWindow();
    bool Store(std::string_view line, std::string& reason);
    int fd_ = -1;
    int lockFd_ = -1;  // the file again, locked while the run lives
    char* window_ = nullptr;
    std::uint64_t windowStart_ = 0;
    bool mapping_ = true;  // false once the system would not map: plain writes
#endif
};

}  // namespace quillow::platform::detail
