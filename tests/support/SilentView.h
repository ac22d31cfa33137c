#pragma once
// A run's view that shows nothing and answers every tag question with the
// version it is given: for tests that look at the folder, not the report.
#include <string>
#include <vector>

#include "engine/RunView.h"

namespace quillow::test {

class SilentView : public RunView {
public:
    explicit SilentView(int answer = 1) : answer_(answer) {}
    void ShowProgress(int, int) override {}
    void SetStatusVisible(bool) override {}
    void FileDone(const FileOutcome&) override {}
    void UnknownLeftovers(const std::vector<std::string>&) override {}
    int AskTagVersion(const std::string&, const std::string&, const std::string&,
                      const std::string&, const std::string&, const TagRoles&) override {
        return answer_;
    }

private:
    int answer_;
};

}  // namespace quillow::test
