#pragma once
// Hooks of the platform layer for tests of every layer: they let a test stop
// or fail a run at a chosen point. Unset, they cost one pointer test.
#include <string>

namespace quillow::platform::test_hooks {

// Called, when set, right before every call of a rename or a recovery that
// changes a folder; tests stop a run at any of them, or make the call fail
// by returning an error code (errno; Windows: a GetLastError() code)
// instead of 0.
extern int (*folderChangeHook)();

// Called, when set, right before the one call that may replace an entry:
// the move of a file onto its own placeholder just checked, where a file
// system has no call that cannot replace. Tests put a file at the name
// there, as another program could.
extern void (*beforeReplacingMove)(const std::string& from, const std::string& to);

}  // namespace quillow::platform::test_hooks
