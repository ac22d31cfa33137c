/*
 * Picks the per-user state directory from XDG_STATE_HOME, then HOME, then the password database,
 * creating nothing and returning an empty string when none gives an absolute path.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/StateFolder.h"

namespace quillow::platform {

std::string StateFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') return std::string(state) + "/quillow";
    const char* home = std::getenv("HOME");
    // A relative HOME counts as missing.
    if (home == nullptr || home[0] != '/') {
        const struct passwd* user = ::getpwuid(::getuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] != '/') return {};
    return std::string(home) + "/.local/state/quillow";
}

}  // namespace quillow::platform
