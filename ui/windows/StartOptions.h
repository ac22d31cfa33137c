#pragma once
// What quillow.exe answers without its window: --register, --unregister,
// --help and -V, each with a message box.
#include <optional>

#include "frontend/WindowsCommandLine.h"

namespace quillow::win {

// The program's exit status when `start` is answered without the window;
// none when the window is to open.
std::optional<int> AnswerWithoutWindow(const frontend::WindowsStart& start);

}  // namespace quillow::win
