// The program: an option of the command line answered in a box, or the main
// window, then the hidden tag version dialog, then the message loop until
// the main window closes.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <optional>

#include "MainWindow.h"
#include "RegistryStore.h"
#include "StartOptions.h"
#include "frontend/WindowsCommandLine.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    // The whole line, not its arguments: `quillow.exe E:\Музыка два` is one folder.
    const quillow::frontend::WindowsStart start =
        quillow::frontend::ParseWindowsCommandLine(GetCommandLineW());
    if (const std::optional<int> status = quillow::win::AnswerWithoutWindow(start)) {
        return *status;
    }
    // The shell's folder browser needs a single-threaded apartment.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_STANDARD_CLASSES;
    InitCommonControlsEx(&controls);

    quillow::win::RegistryExtensionStore store;
    quillow::win::MainWindow window(store);
    if (!window.Create(instance)) {
        return 1;
    }
    window.SetQuitOnClose(true);
    // `quillow.exe FOLDER` fills the folder box.
    if (!start.folder.empty()) {
        window.SetFolder(start.folder);
    }
    window.Show(showCommand);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!window.PreTranslateMessage(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    CoUninitialize();
    return static_cast<int>(message.wParam);
}
