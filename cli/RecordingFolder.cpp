#include "cli/RecordingFolder.h"

#include <cerrno>

namespace quillow::cli {

RecordingFolder::RecordingFolder(FolderAccess& inner, std::function<int()> lastError,
                                 std::function<void(const RenameRecord&)> listener)
    : inner_(inner), lastError_(std::move(lastError)), listener_(std::move(listener)) {}

int RecordingFolder::CountFolderFiles(const std::string& folder, const std::string& extension) {
    return inner_.CountFolderFiles(folder, extension);
}

std::vector<std::string> RecordingFolder::ListFolderFiles(const std::string& folder,
                                                          const std::string& mask) {
    return inner_.ListFolderFiles(folder, mask);
}

platform::RenameResult RecordingFolder::RenameNoReplace(const std::string& oldPath,
                                                        const std::string& newPath) {
    // A refusal that sets no errno (a zero byte in a path) must not show a
    // cause left over from an earlier call.
    errno = 0;
    const platform::RenameResult result = inner_.RenameNoReplace(oldPath, newPath);
    RenameRecord record{oldPath, newPath, result.ok(), 0};
    if (!record.ok) record.error = lastError_();
    listener_(record);
    return result;
}

}  // namespace quillow::cli
