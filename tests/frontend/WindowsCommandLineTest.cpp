// quillow.exe's command line, as Windows hands it over whole.
#include <string>

#include <gtest/gtest.h>

#include "frontend/WindowsCommandLine.h"

namespace {

using quillow::frontend::ParseWindowsCommandLine;
using Action = quillow::frontend::WindowsStart::Action;

std::string Narrow(const std::wstring& text) {
    std::string bytes;
    for (const wchar_t c : text) bytes += c < 0x80 ? static_cast<char>(c) : '?';
    return bytes;
}

TEST(WindowsCommandLine, TailIsOneOptionOrOneFolder) {
    const struct {
        const wchar_t* commandLine;
        Action action;
        const wchar_t* folder;
    } rows[] = {
        // What Explorer's verb passes with "%1": a drive keeps its backslash.
        {L"\"C:\\Quillow\\quillow.exe\" \"E:\\\"", Action::OpenWindow, L"E:\\"},
        {L"\"C:\\Quillow\\quillow.exe\" \"E:\\Музыка\\\"", Action::OpenWindow, L"E:\\Музыка\\"},
        {L"\"C:\\Program Files\\Quillow\\quillow.exe\" \"D:\\My Music\"", Action::OpenWindow,
         L"D:\\My Music"},
        // Unquoted with spaces: the one folder it names, not its first word.
        {L"quillow.exe E:\\Музыка два", Action::OpenWindow, L"E:\\Музыка два"},
        {L"quillow.exe   E:\\Музыка два  \t", Action::OpenWindow, L"E:\\Музыка два"},
        {L"quillow.exe D:\\", Action::OpenWindow, L"D:\\"},
        {L"quillow.exe music", Action::OpenWindow, L"music"},
        // A quote opened and never closed, as a hand-typed line may have it.
        {L"quillow.exe \"E:\\Музыка два", Action::OpenWindow, L"E:\\Музыка два"},
        // Spaces inside the quotes are the folder's.
        {L"quillow.exe \" E:\\x \"", Action::OpenWindow, L" E:\\x "},
        // Nothing, or only spaces or empty quotes: no folder.
        {L"quillow.exe", Action::OpenWindow, L""},
        {L"\"C:\\Program Files\\Quillow\\quillow.exe\"", Action::OpenWindow, L""},
        {L"\"C:\\Program Files\\Quillow\\quillow.exe\"   ", Action::OpenWindow, L""},
        {L"quillow.exe \"\"", Action::OpenWindow, L""},
        {L"", Action::OpenWindow, L""},
        // The program's name quoted or not, its tail glued on or not.
        {L"\"C:\\Program Files\\Quillow\\quillow.exe\"D:\\Music", Action::OpenWindow,
         L"D:\\Music"},
        {L"\"C:\\Program Files\\Quillow\\quillow.exe\" --register", Action::Register, L""},
        {L"quillow.exe --register ", Action::Register, L""},
        {L"quillow.exe --unregister", Action::Unregister, L""},
        {L"quillow.exe --help", Action::ShowHelp, L""},
        {L"quillow.exe -h", Action::ShowHelp, L""},
        {L"quillow.exe /?", Action::ShowHelp, L""},
        {L"quillow.exe -V", Action::ShowVersion, L""},
        {L"quillow.exe --version", Action::ShowVersion, L""},
        // Only a tail that is exactly an option is one.
        {L"quillow.exe --register D:\\", Action::OpenWindow, L"--register D:\\"},
        {L"quillow.exe -v", Action::OpenWindow, L"-v"},
        {L"quillow.exe \"--help\"", Action::OpenWindow, L"--help"},
        {L"quillow.exe D:\\--help", Action::OpenWindow, L"D:\\--help"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Narrow(row.commandLine));
        const auto start = ParseWindowsCommandLine(row.commandLine);
        EXPECT_EQ(start.action, row.action);
        EXPECT_EQ(Narrow(start.folder), Narrow(row.folder));
        EXPECT_EQ(start.folder, row.folder);
    }
}

TEST(WindowsCommandLine, HelpNamesEveryOptionAndTheTerminalProgram) {
    const std::string help = quillow::frontend::WindowsHelpText();
    for (const char* part : {"quillow.exe [ПАПКА]", "--register", "--unregister", "--help", "-V",
                             "«Переименовать аудиофайлы с Quillow»", "quillow-cli /?"}) {
        EXPECT_NE(help.find(part), std::string::npos) << part;
    }
}

}  // namespace
