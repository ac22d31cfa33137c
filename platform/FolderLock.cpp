// The wait shared by every system.
#include <chrono>
#include <thread>

#include "platform/FolderLock.h"

namespace quillow::platform {

// Tries before it sleeps, so a free folder costs no delay; Failed ends the wait too, and an empty
// `stop` never does.
FolderLock::Result FolderLock::Wait(const std::string& folder, const std::function<bool()>& stop) {
    for (;;) {
        const Result result = TryLock(folder);
        if (result != Result::Busy) return result;
        if (stop && stop()) return Result::Busy;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace quillow::platform
