/*
 * Tries a folder's lock, then calls busy on Busy or otherwise run, with the lock object alive
 * until run returns.
 */
#include "frontend/FolderBusy.h"

#include "platform/FolderLock.h"

namespace quillow::frontend {

void RunHoldingFolder(const std::string& folder, const std::function<void()>& run,
                      const std::function<void()>& busy) {
    platform::FolderLock lock;
    if (lock.TryLock(folder) == platform::FolderLock::Result::Busy) {
        busy();
        return;
    }
    run();
}

}  // namespace quillow::frontend
