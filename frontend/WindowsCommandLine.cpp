#include "frontend/WindowsCommandLine.h"

#include <array>
#include <utility>

namespace quillow::frontend {

namespace {

constexpr std::wstring_view kBlanks = L" \t";

std::wstring_view Trimmed(std::wstring_view text) {
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::wstring_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// What follows the program's name, read as Windows reads the name itself:
// up to the closing quote when it begins with one (no escapes inside),
// else up to the first space or tab.
std::wstring_view Tail(std::wstring_view commandLine) {
    if (!commandLine.empty() && commandLine.front() == L'"') {
        const auto closing = commandLine.find(L'"', 1);
        return closing == std::wstring_view::npos ? std::wstring_view()
                                                  : commandLine.substr(closing + 1);
    }
    const auto end = commandLine.find_first_of(kBlanks);
    return end == std::wstring_view::npos ? std::wstring_view() : commandLine.substr(end);
}

}  // namespace

WindowsStart ParseWindowsCommandLine(std::wstring_view commandLine) {
    using Action = WindowsStart::Action;
    static constexpr std::array<std::pair<std::wstring_view, Action>, 7> kOptions = {{
        {L"--register", Action::Register},
        {L"--unregister", Action::Unregister},
        {L"--help", Action::ShowHelp},
        {L"-h", Action::ShowHelp},
        {L"/?", Action::ShowHelp},
        {L"-V", Action::ShowVersion},
        {L"--version", Action::ShowVersion},
    }};
    WindowsStart start;
    std::wstring_view tail = Trimmed(Tail(commandLine));
    for (const auto& [option, action] : kOptions) {
        if (tail == option) {
            start.action = action;
            return start;
        }
    }
    // No file name holds a quote, so quotes are never the folder's: a quote
    // only opens and closes it. An opening one without its end is dropped
    // as well, as the system's own splitting of arguments drops it.
    if (!tail.empty() && tail.front() == L'"') {
        tail.remove_prefix(1);
        if (!tail.empty() && tail.back() == L'"') tail.remove_suffix(1);
    }
    start.folder = tail;
    return start;
}

std::string WindowsHelpText() {
    return "Использование: quillow.exe [ПАПКА]\n"
           "Окно переименования аудиофайлов одной папки: транслитерация русских имён "
           "латиницей или имена «Исполнитель - Название.расширение» из тэгов. ПАПКА, "
           "если указана (в кавычках или без), сразу стоит в поле папки окна.\n"
           "\n"
           "quillow.exe --register\n"
           "    добавить в меню папок и дисков Проводника команду «Переименовать "
           "аудиофайлы с Quillow» (только для вас, прав администратора не нужно)\n"
           "quillow.exe --unregister\n"
           "    убрать эту команду из меню\n"
           "quillow.exe --help\n"
           "    эта справка\n"
           "quillow.exe -V\n"
           "    версия программы\n"
           "\n"
           "Без окна, из командной строки: quillow-cli /?";
}

}  // namespace quillow::frontend
