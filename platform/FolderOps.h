#pragma once
// The few calls of the system that a rename and its recovery are made of,
// on the entries of a folder named by their paths. platform/Recovery.cpp
// holds the whole decision once, over these; posix/ and windows/ give them,
// and a dry run pretends them over the real folder. Internal to platform/.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileStamp.h"
#include "platform/FileSystem.h"
#include "platform/NativeFile.h"

namespace quillow::platform::detail {

// The ways of renaming without replacing, in the order they are tried: each
// is used when the file system refuses the one before it.
enum class RenameMethod {
    NoReplaceCall,  // renameat2(RENAME_NOREPLACE), MoveFileExW without replacing
    LinkUnlink,     // link to the new name, then unlink the old one
    // The new name reserved by an exclusive create of a placeholder, then
    // the file swapped with it in one call (renameat2(RENAME_EXCHANGE)):
    // what another program puts at the name meanwhile is swapped out, never
    // replaced.
    ExchangePlaceholder,
    // The same, the file moved onto the placeholder by a plain rename right
    // after checking it is still ours: the one method with a window, the
    // time between that check and the rename, in which a file another
    // program moves onto the name would be replaced. Only file systems
    // without any other way come here (exFAT through FUSE).
    Placeholder,
};

// What one call did.
struct CallResult {
    enum class Is {
        Done,
        Exists,       // the name asked for is taken
        Missing,      // the name it works on is not there
        Unsupported,  // the file system has no such call
        Failed,       // see cause
    };
    Is is = Is::Done;
    RenameResult cause{RenameStatus::Renamed, 0};  // the words for a failure
    bool ok() const { return is == Is::Done; }
};

// An entry as a look at its name (no link followed) finds it.
struct Entry {
    enum class Kind { None, File, Folder, Other };
    Kind kind = Kind::None;
    FileStamp stamp;
    std::uint32_t links = 1;
    bool regular = false;  // a regular file (a File may be a link or a special file)
    bool Exists() const { return kind != Kind::None; }
    // The same entry of the same volume.
    bool Same(const Entry& other) const {
        return kind != Kind::None && other.kind != Kind::None &&
               stamp.device == other.stamp.device && stamp.inode == other.stamp.inode;
    }
};

class FolderOps {
public:
    virtual ~FolderOps() = default;
    // A look at `path` itself; Kind::None when nothing is there, or when it
    // cannot be looked at: then `cause` (left as it is for a name that is
    // simply not there) says why.
    virtual Entry Look(const std::string& path, RenameResult* cause = nullptr) = 0;
    // Moves without ever replacing, in one call; Unsupported where the file
    // system has no such call.
    virtual CallResult MoveNoReplace(const std::string& from, const std::string& to) = 0;
    // A second name for the file; Unsupported where there are no hard links.
    virtual CallResult Link(const std::string& from, const std::string& to) = 0;
    virtual CallResult Unlink(const std::string& path) = 0;
    // The one call that replaces: used only onto a name of the run's own
    // (a token name nobody else makes, its own placeholder just checked).
    virtual CallResult MoveReplacing(const std::string& from, const std::string& to) = 0;
    // Swaps two entries in one call; Unsupported where there is none.
    virtual CallResult Exchange(const std::string& a, const std::string& b) = 0;
    // Makes `path` exclusively (never an entry that exists) as a placeholder
    // holding `content`; `made` is what was made.
    virtual CallResult CreatePlaceholder(const std::string& path, const std::string& content,
                                         Entry& made) = 0;
    // RenameNoReplace starting at `first`, as if the file system had refused the
// methods before it (tests).
RenameResult RenameNoReplaceFrom(const std::string& oldPath, const std::string& newPath,
                                 RenameMethod first);
RenameResult RenameNoReplaceFrom(const std::string& oldPath, const std::string& newPath,
                                 RenameMethod first, RunJournal& journal,
                                 const FileStamp* seen = nullptr);

// Whether the regular file at `path` holds exactly the placeholder text
    // of one of `tokens`.
    virtual bool HoldsPlaceholder(const std::string& path,
                                  const std::vector<std::string>& tokens) = 0;
    // The name the folder stores for `path` (Windows may keep the old letter
    // case of a name renamed to another case only); the name of `path` where
    // the system stores what it is told.
    virtual std::string StoredName(const std::string& path) = 0;
    // The cause of a failed step from `from` to `to` that ended with the
    // system's code `code` (ENOENT is also the answer some file systems
    // give to a name they refuse).
    virtual RenameResult CauseOf(int code, const std::string& from, const std::string& to) = 0;
    // The method the file system answered last, so that a rename of many
    // files asks the refused calls once.
    RenameMethod method = RenameMethod::NoReplaceCall;
};

// The system's calls. `base`: the run's folder held open, whose names the
// calls name in it; `first`: the first method tried, as if the file system
// had refused those before it (tests).
std::unique_ptr<FolderOps> SystemFolderOps(const FolderBase* base = nullptr,
                                           RenameMethod first = RenameMethod::NoReplaceCall);
// Calls that change nothing: each is answered as the real folder would
// answer it after the calls pretended before (a dry run's recovery).
std::unique_ptr<FolderOps> PretendFolderOps(FolderOps& real);

// RenameNoReplace starting at `first`, as if the file system had refused the
// methods before it (tests).
RenameResult RenameNoReplaceFrom(const std::string& oldPath, const std::string& newPath,
                                 RenameMethod first);
RenameResult RenameNoReplaceFrom(const std::string& oldPath, const std::string& newPath,
                                 RenameMethod first, RunJournal& journal,
                                 const FileStamp* seen = nullptr);

// Whether the regular file at `path` holds exactly the placeholder text of
// one of `tokens`; empty files and unreadable ones do not.
bool HoldsPlaceholderOf(const std::string& path, const std::vector<std::string>& tokens);

// The separator of paths on this system.
#ifdef _WIN32
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif
// Where the name of `path` begins (after the last separator; Windows: also ":").
std::size_t NameStart(const std::string& path);

}  // namespace quillow::platform::detail
