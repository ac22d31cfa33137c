#pragma once
// The journal's file format: one text file per run, its lines, their
// escaping, and the checks every line read back must pass.
//
//   quillow-journal 2 <token> <start ns> <action>      the header (version 1 had no action)
//   F <canonical path> <volume> <path in volume>       the folder
//   U <token>                                          an undo: the run it takes back
//   R <id> <old> <recovery> <new> <size> <mtime ns> [<inode>]
//                                                      before a rename ("=" for the recovery
//                                                      name <new>.quillow-rename-<token>)
//   A <id> <old> <aside> <size> <mtime ns> [<inode>]   before a name is moved aside
//   P <id> <ns>                                        before a placeholder holds <new>, at
//                                                      that time (version 1: no time)
//   X <id>                                             that placeholder is gone
//   D <id>                                             the step is complete (the file at <new>;
//                                                      an aside name removed or moved back)
//   B <id>                                             the rename's file is back at <old>
//   N <id>                                             the step ended with nothing moved
//   E                                                  the run ended: every step completed,
//                                                      no placeholder left
//
// Fields are escaped (AppendEscapedField). A line is whole only with its
// newline: a run killed while writing leaves a cut last line, and after it
// the zero bytes of space it had reserved; a reader stops at either.
// Everything read back is checked as input from anyone: a line that breaks
// the format refuses the whole run file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileStamp.h"

namespace quillow::platform {

// What a run was started for, as its header says.
enum class RunAction { Unknown, Transliterate, FromTags, Undo };
std::string_view RunActionText(RunAction action);

// One announced step of a run.
struct JournalStep {
    enum class Kind {
        Rename,  // old -> (recovery ->) new
        Aside,   // a name moved to `recoveryName` to be checked there; `oldName` is where it was
    };
    Kind kind = Kind::Rename;
    std::string oldName;
    std::string recoveryName;
    std::string newName;  // Rename only
    FileStamp stamp;      // of the file at `oldName` when announced
    // What the lines after it say; see StepState.
    bool holdsName = false;        // P: a placeholder was being made at newName
    std::int64_t placeholderNs = 0;  // when (0: not recorded; the file's time tells)
    bool placeholderGone = false;  // X
    bool done = false;             // D
    bool back = false;             // B
    bool unmoved = false;          // N
    // Completed one way or the other: nothing of it is on its way.
    bool Completed() const { return done || back || unmoved; }
    // A placeholder of it may still stand at its new name.
    bool PlaceholderMayStand() const { return holdsName && !placeholderGone; }
};

// A run file that could not be used: reported, never an abort.
struct JournalProblem {
    std::string file;      // the run file's path
    std::size_t line = 0;  // the line at fault; 0 for the file as a whole
    std::string what;      // the system's reason, or what is wrong with the line
};

// A rename of the run's own (not the putting right of an earlier run's
// leftover, not a name moved aside).
bool IsOwnRename(const JournalStep& step);

namespace journal {

inline constexpr std::string_view kMagic = "quillow-journal";
inline constexpr int kVersion = 2;
// The longest line a run writes is three names of 255 bytes, each escaped
// to at most three times that, and a few numbers: anything longer is no
// line of ours.
inline constexpr std::size_t kMaxLine = 4096;
// The journal keeps at most this many runs of a folder, and at most this
// many bytes of them, dropping the oldest settled runs first.
inline constexpr std::size_t kRunsKept = 20;
inline constexpr std::uint64_t kBytesKept = 256ull * 1024 * 1024;

// The escaping of a field: bytes up to space, "%" and DEL as %XX; the
// empty field is "%".
void AppendEscapedField(std::string& out, std::string_view field);
std::string EscapeField(std::string_view field);
bool UnescapeField(std::string_view field, std::string& out);

// Whether `name` may be a name of the run's folder as a record gives it:
// not empty, ".", "..", nor holding a separator or a zero byte (Windows:
// "\", "/" or ":"). Names from a journal reach the file system only so.
bool IsBareName(std::string_view name);

// The lines a run writes.
std::string HeaderLines(std::string_view token, std::int64_t startedNs, RunAction action,
                        const std::string& canonicalPath, const std::string& volume,
                        const std::string& pathInVolume);
void AppendStepLine(std::string& out, long id, const JournalStep& step, std::string_view token);
void AppendMarkLine(std::string& out, char kind, long id);
void AppendPlaceholderLine(std::string& out, long id, std::int64_t ns);

// One line read back, parsed and checked.
struct Line {
    enum class Kind { Header, Folder, Undoes, Step, Mark, End };
    Kind kind = Kind::End;
    // Header
    int version = 0;
    std::string token;  // also Undoes
    std::int64_t startedNs = 0;
    RunAction action = RunAction::Unknown;
    // Folder
    std::string canonicalPath, volume, pathInVolume;
    // Step and Mark
    long id = -1;
    JournalStep step;
    char mark = 0;  // 'P', 'X', 'D', 'B' or 'N'
    std::int64_t markNs = 0;  // P: when
};
// Parses `text` (a line without its newline) of the run with `token`
// (empty for the header); false, with what is wrong in `fault`, when it is
// no line of the format.
bool ParseLine(std::string_view text, std::string_view token, Line& line, std::string& fault);

}  // namespace journal

}  // namespace quillow::platform
