// What every system's lock shares: the wait.
#include <chrono>
#include <thread>

#include "platform/FolderIdentity.h"
#include "platform/FolderLock.h"

namespace quillow::platform {

FolderLock::Result FolderLock::Wait(const std::string& folder, const std::function<bool()>& stop) {
    FolderIdentity first;
    if (!IdentifyFolder(folder, first)) return Result::Gone;
    for (;;) {
        const Result result = TryLock(folder);
        // What was locked must still be the folder the wait began for.
        FolderIdentity now;
        if (!IdentifyFolder(folder, now) || now.Key() != first.Key()) {
            Release();
            return Result::Gone;
        }
        if (result != Result::Busy) return result;
        if (stop && stop()) return Result::Busy;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace quillow::platform
