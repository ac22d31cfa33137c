/*
 * Tallies the outcomes of a run and turns them into the text blocks of a closing dialog. Add
 * counts each outcome and files a failure under its cause, in first-seen order. Groups hands out a
 * sorted copy, so the stored order survives, and MakeReportTexts only reads the report.
 */
#include "frontend/RunReport.h"

#include <algorithm>

#include "frontend/OutcomeText.h"

namespace quillow::frontend {

void RunReport::Add(const FileOutcome& outcome) {
    switch (outcome.status) {
        case FileOutcome::Status::Renamed:
            ++renamed_;
            return;
        case FileOutcome::Status::Unchanged:
            ++unchanged_;
            return;
        case FileOutcome::Status::Failed:
            break;
    }
    // Outcomes that returned above never get here, so each one that does raises the count and adds
    // exactly one line to a group.
    ++failed_;
    ReportedFailure failure = ReportFailure(outcome);
    const auto group = std::find_if(groups_.begin(), groups_.end(),
                                    [&](const Group& g) { return g.cause == failure.group; });
    if (group == groups_.end()) {
        // The cause is moved out only now, after the search has finished comparing against it.
        groups_.push_back({std::move(failure.group), {std::move(failure.line)}});
    } else {
        group->files.push_back(std::move(failure.line));
    }
}

std::vector<RunReport::Group> RunReport::Groups() const {
    std::vector<Group> groups = groups_;
    // Stability keeps ties in arrival order: sizes 1, 3, 1 become 3, 1, 1 with the two single-file
    // causes unswapped.
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        return a.files.size() > b.files.size();
    });
    return groups;
}

ReportTexts MakeReportTexts(const RunReport& report) {
    ReportTexts texts;
    texts.caption = Say(Said::ReportCaption);
    if (report.Stopped()) {
        texts.totals = Say(Said::ReportStopped) + "\n";
    }
    texts.totals += Say(Said::ReportRenamed, {std::to_string(report.Renamed())}) + "\n" +
                    Say(Said::ReportUnchanged, {std::to_string(report.Unchanged())}) + "\n" +
                    Say(Said::ReportFailed, {std::to_string(report.Failed())}) + "\n" +
                    Say(Said::ReportNotReached, {std::to_string(report.NotReached())});
    texts.heading = Say(Said::ReportNotRenamed);
    const std::vector<RunReport::Group> groups = report.Groups();
    if (groups.empty()) {
        texts.details = Say(Said::ReportNoFailure);
    }
    for (const RunReport::Group& group : groups) {
        // Details are still empty at the first group, so the line break falls between groups only.
        if (!texts.details.empty()) {
            texts.details += "\n";
        }
        texts.details += Say(Said::ReportCause, {group.cause, std::to_string(group.files.size())});
        for (const std::string& file : group.files) {
            texts.details += "\n    " + file;
        }
    }
    return texts;
}

}  // namespace quillow::frontend
