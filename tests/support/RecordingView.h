#pragma once
// A run's view as a window sees it (status text, percent, error boxes), each
// call recorded as one line, with every file's outcome kept; tag questions
// are answered from a queue (2 when the queue is empty, as the dialog's
// default).
#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "frontend/WindowRunView.h"

namespace quillow::test {

class RecordingView : public frontend::WindowRunView {
public:
    std::vector<std::string> calls;
    std::vector<std::string> errors;  // captions of the error boxes
    std::vector<std::vector<std::string>> questions;
    std::vector<FileOutcome> outcomes;
    std::vector<TagRoles> questionRoles;  // which tags each question was between
    std::deque<int> answers;

    // Every count the engine reports is shown: by this view's clock each
    // comes a second after the last (the windows' paints are tested apart).
    RecordingView() {
        SetClockForTests([this] { return now_ += std::chrono::seconds(1); });
    }

    void SetStatusText(const std::string& text) override { calls.push_back("text " + text); }
    void SetStatusNote(const std::string& text) override { calls.push_back("note " + text); }
    void SetProgress(int percent) override {
        calls.push_back("progress " + std::to_string(percent));
    }
    void SetStatusVisible(bool visible) override {
        calls.push_back(visible ? "visible" : "hidden");
    }
    void ShowError(const std::string& text, const std::string& caption) override {
        calls.push_back("error " + caption);
        errors.push_back(caption);
        lastErrorText = text;
    }
    void FileDone(const FileOutcome& outcome) override {
        frontend::WindowRunView::FileDone(outcome);
        outcomes.push_back(outcome);
    }
    int AskTagVersion(const std::string& fileName, const std::string& artist1,
                      const std::string& title1, const std::string& artist2,
                      const std::string& title2, const TagRoles& roles) override {
        questions.push_back({fileName, artist1, title1, artist2, title2});
        questionRoles.push_back(roles);
        calls.push_back("ask " + fileName);
        if (answers.empty()) return 2;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::string lastErrorText;

private:
    Clock::time_point now_{};
};

}  // namespace quillow::test
