#pragma once
// One run per folder: a window's run holds the folder's lock, and a second
// run on the same folder (another window, quillow-cli) gets a box instead.
#include <functional>
#include <string>
#include <string_view>

namespace quillow::frontend {


// Calls `run` while this process holds `folder`; when another Quillow run
// holds it, calls `busy` (which shows the box) instead. A system that gives
// no lock does not stop the run: each of its steps still checks.
void RunHoldingFolder(const std::string& folder, const std::function<void()>& run,
                      const std::function<void()>& busy);

}  // namespace quillow::frontend
