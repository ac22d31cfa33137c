#pragma once
// The one identity of a music folder: what its journal runs are filed under
// and what its lock is taken on, whatever path reached it.
#include <string>

namespace quillow::platform {

// What names a folder across unplugging and plugging back its volume and
// across every spelling of its path: inode numbers and FAT file IDs do not
// survive a replug, a volume's serial and the path inside it do. Links and
// bind mounts are resolved, and where the volume ignores letter case the
// path is spelled as the volume stores it ("MUSIC" and "Music" on a stick
// are one folder).
struct FolderIdentity {
    std::string canonicalPath;  // the whole path, resolved and spelled as stored
    std::string volume;         // "uuid:…", "serial:…", or the device number as the last resort
    std::string pathInVolume;   // the folder's path from the volume's root
    // The key earlier releases filed the folder's runs under when it differs
    // from Key() (they kept the path as typed where the volume ignores
    // case); empty otherwise.
    std::string legacyKey;

    // 16 hexadecimal digits naming the folder's runs and its lock.
    std::string Key() const;
};

// False when the folder cannot be resolved.
bool IdentifyFolder(const std::string& folder, FolderIdentity& identity);

// The key of a volume and a path in it, as Key() makes it.
std::string FolderKeyOf(const std::string& volume, const std::string& pathInVolume);

// The absolute path of `folder` with every link resolved (realpath,
// GetFinalPathNameByHandle) and no trailing separator; empty when the
// folder cannot be reached.
std::string CanonicalFolder(const std::string& folder);

}  // namespace quillow::platform
