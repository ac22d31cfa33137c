/*
 * Carries out the command-line actions that need no main window and turns their outcome into an
 * exit status: 1 when registering or unregistering fails, otherwise 0. Register and Unregister
 * take a Windows error code from the Explorer verb functions, notify the shell after a change and
 * report through Say. The status given to Say travels back through AnswerWithoutWindow, where an
 * empty optional means that the window is to open.
 */
#include "StartOptions.h"

#include <windows.h>

#include <shlobj.h>

#include <string>

#include "ExplorerVerb.h"
#include "WinText.h"

namespace quillow::win {

namespace {

constexpr wchar_t kCaption[] = L"Quillow";

// The full path of the running quillow.exe, however long.
std::wstring ProgramPath() {
    // GetModuleFileNameW cuts a long path and returns the buffer size, so a length equal to the
    // size means another try with twice the room: 260, 520, 1040 characters. A shorter length is a
    // complete path, and resize drops the padding after it.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// The system's words for `error`.
std::wstring SystemMessage(LONG error) {
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system stores the address of its own buffer here,
    // hence the cast below and the LocalFree.
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::wstring message = length > 0 ? std::wstring(text, length) : std::wstring();
    if (text != nullptr) LocalFree(text);
    // The callers end the sentence with their own full stop, so the system's stop and line break
    // go.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.')) {
        message.pop_back();
    }
    // A code without a system text still gives something to show: 5 would become «ошибка 5».
    if (message.empty()) message = L"ошибка " + std::to_wstring(error);
    return message;
}

// Returns `status` unchanged, so that a caller can report and return in one statement.
int Say(const std::wstring& text, UINT icon, int status) {
    MessageBoxW(nullptr, text.c_str(), kCaption, MB_OK | icon | MB_SETFOREGROUND);
    return status;
}

const std::wstring kVerb = std::wstring(L"«") + kExplorerVerbCaption + L"»";

int Register() {
    const std::wstring program = ProgramPath();
    const LONG status = program.empty() ? static_cast<LONG>(GetLastError())
                                        : RegisterExplorerVerb(program);
    if (status != ERROR_SUCCESS) {
        return Say(L"Команду " + kVerb + L" добавить в меню Проводника не удалось: " +
                       SystemMessage(status) + L".",
                   MB_ICONERROR, 1);
    }
    // Explorer is told that associations changed, so that it drops what it has cached; a failed
    // registration has returned before this.
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    return Say(L"В меню папок и дисков Проводника (для вас, других пользователей это не "
               L"касается) добавлена команда " +
                   kVerb + L". Она открывает окно Quillow с выбранной папкой или диском, запуская\n" + program +
                   L"\n\nЕсли вы перенесёте программу в другую папку, запустите там "
                   L"quillow.exe --register ещё раз. Убрать команду: quillow.exe --unregister.",
               MB_ICONINFORMATION, 0);
}

int Unregister() {
    bool found = false;
    const LONG status = UnregisterExplorerVerb(found);
    if (status != ERROR_SUCCESS) {
        return Say(L"Команду " + kVerb + L" убрать из меню Проводника не удалось: " +
                       SystemMessage(status) + L".",
                   MB_ICONERROR, 1);
    }
    // Nothing to remove counts as success: status 0, and no notice to the shell because nothing
    // changed.
    if (!found) {
        return Say(L"Команды " + kVerb + L" в меню Проводника нет: убирать нечего.",
                   MB_ICONINFORMATION, 0);
    }
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    return Say(L"Команда " + kVerb + L" убрана из меню Проводника.", MB_ICONINFORMATION, 0);
}

}  // namespace

std::optional<int> AnswerWithoutWindow(const frontend::WindowsStart& start) {
    using Action = frontend::WindowsStart::Action;
    switch (start.action) {
        case Action::OpenWindow:
            return std::nullopt;
        case Action::Register:
            return Register();
        case Action::Unregister:
            return Unregister();
        case Action::ShowHelp:
            return Say(Wide(frontend::WindowsHelpText()), MB_ICONINFORMATION, 0);
        case Action::ShowVersion:
            return Say(Wide("Quillow " QUILLOW_VERSION), MB_ICONINFORMATION, 0);
    }
    // Reached when `action` matches no case above; the window then opens, as for OpenWindow.
    return std::nullopt;
}

}  // namespace quillow::win
