#pragma once
// The user's own folder for what Quillow keeps between runs (its journal
// and its folder locks), never in the music folder.
#include <string>

namespace quillow::platform {

// $XDG_STATE_HOME/quillow, else $HOME/.local/state/quillow (POSIX);
// %LOCALAPPDATA%\Quillow (Windows). Empty when none can be told.
std::string StateFolder();

}  // namespace quillow::platform
