#pragma once
// What a run did, summed up for the one report at its end: every file that
// kept its name, grouped by its cause with a count per cause, and the
// totals renamed, already named, failed and not reached. Built from the
// files' outcomes alone, so that any run over files (renaming, a preview,
// an undo) is reported the same way.
#include <string>
#include <vector>

#include "engine/RunView.h"

namespace quillow::frontend {

class RunReport {
public:
    // Each processed file's outcome, in the order the run gave them.
    void Add(const FileOutcome& outcome);
    // The files the run listed but never reached (it was stopped).
    void SetNotReached(int files) { notReached_ = files < 0 ? 0 : files; }
    void SetStopped(bool stopped) { stopped_ = stopped; }
    void Clear() { *this = RunReport(); }

    int Renamed() const { return renamed_; }
    int Unchanged() const { return unchanged_; }
    int Failed() const { return failed_; }
    int NotReached() const { return notReached_; }
    bool Stopped() const { return stopped_; }

    // The failed files under their cause: the largest group first, groups
    // of one size in the order their first file came.
    struct Group {
        std::string cause;
        std::vector<std::string> files;  // each file's line (ReportFailure)
    };
    std::vector<Group> Groups() const;

private:
    int renamed_ = 0;
    int unchanged_ = 0;
    int failed_ = 0;
    int notReached_ = 0;
    bool stopped_ = false;
    std::vector<Group> groups_;  // in the order their first file came
};

// The report as a dialog shows it: its caption, the totals (a line each,
// after a line that says the run was stopped), and the list of the files
// not renamed: each cause with its count, then its files indented.
struct ReportTexts {
    std::string caption;
    std::string totals;
    std::string heading;
    std::string details;
};
ReportTexts MakeReportTexts(const RunReport& report);

}  // namespace quillow::frontend
