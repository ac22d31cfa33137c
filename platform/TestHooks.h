#pragma once
// Hooks of the platform layer for tests of every layer: they let a test stop
// or fail a run at a chosen point. Unset, they cost one pointer test.
namespace quillow::platform::test_hooks {

// POSIX: called, when set, right before every call of a rename or a
// recovery that changes a folder; tests stop a run at any of them, or make
// the call fail by returning an errno value instead of 0.
extern int (*folderChangeHook)();

}  // namespace quillow::platform::test_hooks
