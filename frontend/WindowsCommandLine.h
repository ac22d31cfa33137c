#pragma once
// The command line of quillow.exe, taken whole as Windows hands it over
// (GetCommandLineW), not split into arguments: what follows the program's
// name is one folder, spaces and all, or one of the program's options.
// Standard C++ only, so that the rules are tested on every system.
#include <string>
#include <string_view>

namespace quillow::frontend {

struct WindowsStart {
    enum class Action { OpenWindow, Register, Unregister, ShowHelp, ShowVersion };
    Action action = Action::OpenWindow;
    // OpenWindow: the folder to fill in as it was given; empty when none.
    std::wstring folder;
};

// The tail after the program's name, trimmed of spaces and tabs, is an
// option when it is exactly "--register", "--unregister", "--help" (or "-h",
// "/?") or "-V" (or "--version"). Otherwise it is the folder, without one
// pair of enclosing quotes; a backslash before the closing quote is the
// folder's own (what Explorer passes for a drive, "E:\", is E:\), and an
// unquoted tail with spaces is the one folder it names.
WindowsStart ParseWindowsCommandLine(std::wstring_view commandLine);

// The help quillow.exe shows in a box (UTF-8).
std::string WindowsHelpText();

}  // namespace quillow::frontend
