#pragma once
// Whether a name in a folder is free for a file to take.
#include <string>

namespace quillow::platform {

// Whether `path` names an entry other than the file at `file`: what a
// no-replace rename of `file` to `path` would find in its way. Any kind of
// entry counts (a folder, a dangling link); the file's own name spelled in
// another letter case, on a file system that ignores case, is the file and
// is free; so is a name that cannot be looked up at all (too long). The
// rename remains the one judge: a name can be taken between this look and
// the rename, which then fails without replacing anything.
bool NameTaken(const std::string& path, const std::string& file);

}  // namespace quillow::platform
