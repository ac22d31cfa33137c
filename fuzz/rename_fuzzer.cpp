// Renaming from tags end to end on any file content: both readers, the
// decision, the question and the name. Every file ends in exactly one
// rename attempt or one error box, and a rename never leads out of the
// file's folder.
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/FolderAccess.h"
#include "engine/Paths.h"
#include "engine/RunView.h"
#include "FuzzSupport.h"
#include "platform/HiddenNames.h"

using namespace quillow::fuzz;

namespace {

// Records the renames asked for and lets none happen.
class Recorder : public quillow::FolderAccess, public quillow::RunView {
public:
    std::string listed;
    std::vector<std::string> newPaths;
    int errors = 0;
    int questions = 0;
    int answer = 2;

    int CountFolderFiles(const std::string&, const std::string&) override { return 1; }
    std::vector<std::string> ListFolderFiles(const std::string&, const std::string&) override {
        return {listed};
    }
    quillow::platform::RenameResult RenameNoReplace(const std::string&,
                                                    const std::string& newPath) override {
        newPaths.push_back(newPath);
        return {quillow::platform::RenameStatus::Other, 0};
    }
    void ShowProgress(int, int) override {}
    void SetStatusVisible(bool) override {}
    void UnknownLeftovers(const std::vector<std::string>&) override {}
    void FileDone(const quillow::FileOutcome& outcome) override {
        if (outcome.status == quillow::FileOutcome::Status::Failed) ++errors;
    }
    int AskTagVersion(const std::string&, const std::string&, const std::string&,
                      const std::string&, const std::string&, const quillow::TagRoles&) override {
        ++questions;
        return answer;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InputFile& file = TheInputFile();
    file.Set(data, size);

    Recorder recorder;
    recorder.listed = file.Name();
    recorder.answer = size % 2 == 0 ? 2 : 1;
    quillow::Engine engine(recorder, recorder);
    std::string folderText = file.Folder();
    folderText.pop_back();  // the folder text has no trailing separator
    engine.RunBatch(folderText, "mp3", quillow::RunMode::FromTags);

    Check(recorder.questions <= 1, "at most one question per file");
    Check(recorder.newPaths.size() <= 1, "at most one rename per file");
    // Every rename fails here, so each file gets exactly one box.
    Check(recorder.errors == 1, "exactly one error box for a failed file");
    if (!recorder.newPaths.empty()) {
        const std::string& newPath = recorder.newPaths.front();
        Check(quillow::FolderPart(newPath) == file.Folder(), "the new path stays in the folder");
        const std::string name = quillow::NamePart(newPath);
        Check(!name.empty() && name != "." && name != "..", "the new name names a file");
        Check(name.find('\0') == std::string::npos, "no zero byte in a name");
        for (const char c : name) {
            const auto b = static_cast<unsigned char>(c);
            Check(b >= 0x20 && b != 0x7F, "no control character in a name");
        }
        Check(!quillow::platform::LeadingDotHidesFile() || name.front() != '.',
              "no name that hides the file");
    }
    return 0;
}
