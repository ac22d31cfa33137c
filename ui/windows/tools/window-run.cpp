// The Win32 window's run for the bench, under Wine or on Windows: the window
// as quillow.exe shows it, the folder filled in as the command line fills
// it, the action chosen, then «Запустить» pressed from the keyboard (Space
// down and up on the focused button). Prints the microseconds from that key
// to the run's end (the key's handler returns when the run is over), the
// window's start-up left out.
// Usage: quillow-win-window-run translit|tags FOLDER
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <cstdio>
#include <string>

#include "MainWindow.h"
#include "frontend/ExtensionList.h"

namespace {

// The window's extension list goes nowhere: the bench never touches the
// user's settings.
class NoStore final : public quillow::frontend::ExtensionStore {
    quillow::frontend::StoredValue Read() override { return {}; }
    quillow::frontend::StoreWrite Write(const std::string&) override {
        return quillow::frontend::StoreWrite::Written;
    }
};

void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
    if (argc != 3 || (std::wstring(argv[1]) != L"translit" && std::wstring(argv[1]) != L"tags")) {
        std::fprintf(stderr, "usage: quillow-win-window-run translit|tags FOLDER\n");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_STANDARD_CLASSES;
    InitCommonControlsEx(&controls);
    NoStore store;
    quillow::win::MainWindow window(store);
    if (!window.Create(GetModuleHandleW(nullptr))) return 1;
    window.SetFolder(argv[2]);
    window.Show(SW_SHOWNORMAL);
    Pump();
    const auto choice = std::wstring(argv[1]) == L"tags" ? quillow::win::kTagsChoice
                                                         : quillow::win::kTransliterateChoice;
    HWND radio = window.Control(choice);
    SetFocus(radio);
    SendMessageW(radio, WM_KEYDOWN, VK_SPACE, 1);
    SendMessageW(radio, WM_KEYUP, VK_SPACE, 0xC0000001);
    HWND start = window.Control(quillow::win::kStartButton);
    SetFocus(start);
    Pump();
    LARGE_INTEGER frequency, t0, t1;
    QueryPerformanceFrequency(&frequency);
    SendMessageW(start, WM_KEYDOWN, VK_SPACE, 1);
    QueryPerformanceCounter(&t0);
    SendMessageW(start, WM_KEYUP, VK_SPACE, 0xC0000001);
    QueryPerformanceCounter(&t1);
    if (window.Running() || window.StatusLabelText().empty()) return 1;
    std::printf("%lld\n", static_cast<long long>((t1.QuadPart - t0.QuadPart) * 1000000 /
                                                  frequency.QuadPart));
    std::fflush(stdout);
    SendMessageW(window.Handle(), WM_CLOSE, 0, 0);
    Pump();
    CoUninitialize();
    return 0;
}
