// Screenshots of the window as the display shows it: idle, after a run, and
// the tag version question. Writes windows-*.bmp into the folder given.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "FailureBox.h"
#include "MainWindow.h"
#include "ReportDialog.h"
#include "TagVersionDialog.h"
#include "WinText.h"

namespace {

// The extension list of the pictures: the layout's items; what the window
// stores goes nowhere, so pictures never touch the registry.
struct PictureStore final : quillow::frontend::ExtensionStore {
    quillow::frontend::StoredValue Read() override { return {}; }
    // Reports success although nothing is kept, so the window sees a write that went through.
    quillow::frontend::StoreWrite Write(const std::string&) override {
        return quillow::frontend::StoreWrite::Written;
    }
};

// Set once in wmain before the first Capture. The timer callbacks cannot capture variables, so the
// folder reaches Capture through this global.
std::wstring outFolder;

// Drains the queue, then sleeps 10 ms, until the time is up. The queue is drained at least once,
// even for a time of 0.
void Pump(DWORD milliseconds) {
    const DWORD end = GetTickCount() + milliseconds;
    do {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(10);
    } while (GetTickCount() < end);
}

// The window with its frame, read back from the virtual display (the
// screen as Wine shows it).
bool Capture(HWND window, const wchar_t* name) {
    // Screen coordinates, the same ones BitBlt needs below, since it copies from the DC of the
    // whole screen. Whatever covers the window there lands in the picture too.
    RECT frame;
    GetWindowRect(window, &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A positive height makes the rows run bottom-up, the order a BMP file uses, so the pixels can
    // be written out as they lie in memory.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // The pixel memory belongs to the bitmap: bits may be read only until DeleteObject, so the
    // file is written before the cleanup.
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    BitBlt(dc, 0, 0, width, height, screen, frame.left, frame.top, SRCCOPY);
    // GDI may batch its calls. Without the flush, bits could be read before the copy has reached
    // them.
    GdiFlush();
    // Each row is padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, and (15 + 3) & ~3
    // makes 16.
    const DWORD rowBytes = static_cast<DWORD>((width * 3 + 3) & ~3);
    const DWORD imageBytes = rowBytes * static_cast<DWORD>(height);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    // The pixels follow the two headers directly, 14 + 40 = 54 bytes in, because 24-bit images
    // need no palette.
    file.bfOffBits = sizeof(file) + sizeof(info.bmiHeader);
    file.bfSize = file.bfOffBits + imageBytes;
    std::ofstream out(std::filesystem::path(outFolder) / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof(file));
    out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof(info.bmiHeader));
    out.write(static_cast<const char*>(bits), imageBytes);
    // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    // A file that could not be opened shows here as well: the stream keeps its failed state
    // through the writes.
    return static_cast<bool>(out);
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the file is complete on return.
    // An empty string still creates the file.
    std::ofstream(path, std::ios::binary) << bytes;
}

// An ID3v2.3 tag with artist and title, and an ID3v1 record that disagrees.
std::string TaggedFile() {
    // The size is plain big-endian and counts the zero encoding byte before the text: "Kino" gives
    // 5. Two zero flag bytes follow it.
    auto frame = [](const char* id, const std::string& text) {
        const std::string data = std::string(1, '\0') + text;
        const auto size = static_cast<std::uint32_t>(data.size());
        return std::string(id) +
               std::string{char(size >> 24), char(size >> 16), char(size >> 8), char(size)} +
               std::string(2, '\0') + data;
    };
    const std::string frames = frame("TPE1", "Kino") + frame("TIT2", "Gruppa krovi");
    const auto size = static_cast<std::uint32_t>(frames.size());
    // The length 6 is explicit because the literal holds zeros. Unlike the frame sizes, the tag
    // size carries 7 bits per byte and leaves out this 10-byte header: here 15 + 23 = 38, so 0, 0,
    // 0, 38; a size of 200 would be 0, 0, 1, 72.
    std::string tag = std::string("ID3\3\0\0", 6) +
                      std::string{char((size >> 21) & 0x7F), char((size >> 14) & 0x7F),
                                  char((size >> 7) & 0x7F), char(size & 0x7F)} +
                      frames;
    // Fixed fields padded with zeros: title at 3, artist at 33. The record has to be the last 128
    // bytes of the file to be found.
    std::string v1(128, '\0');
    v1.replace(0, 3, "TAG");
    v1.replace(3, 12, "Gruppa krovy");
    v1.replace(33, 4, "KINO");
    return tag + std::string(256, 'x') + v1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        return 2;
    }
    outFolder = argv[1];
    std::filesystem::create_directories(outFolder);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_STANDARD_CLASSES;
    InitCommonControlsEx(&controls);

    PictureStore store;
    quillow::win::MainWindow window(store);
    if (!window.Create(GetModuleHandleW(nullptr))) {
        return 1;
    }
    window.Show(SW_SHOWNORMAL);
    // The picture comes from the screen, so the window needs time to paint before it is taken.
    Pump(800);
    bool ok = Capture(window.Handle(), L"windows-main-idle.bmp");

    // A folder of a fixed name, so the pictures stay the same from run to run.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / L"Музыка";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const wchar_t* name : {L"ветер.mp3", L"Звезда по имени Солнце.mp3", L"Кукушка.mp3",
                                L"Пачка сигарет.mp3", L"Спокойная ночь.mp3"}) {
        WriteFile(folder / name, "");
    }
    HWND edit = window.Control(quillow::win::kFolderEdit);
    SetWindowTextW(edit, folder.c_str());
    Pump(200);
    SendMessageW(window.Control(quillow::win::kStartButton), BM_CLICK, 0, 0);
    Pump(800);
    // Capture stands left of && so that this picture is taken even when an earlier one failed.
    ok = Capture(window.Handle(), L"windows-main-after-run.bmp") && ok;

    // A run whose extension matches no file: the note above the counter.
    HWND box = window.Control(quillow::win::kExtensionBox);
    SetWindowTextW(box, L"flac");
    SendMessageW(window.Control(quillow::win::kStartButton), BM_CLICK, 0, 0);
    Pump(400);
    ok = Capture(window.Handle(), L"windows-main-nothing-matches.bmp") && ok;

    // The extension list dropped down, its fixed entry last.
    SendMessageW(box, CB_SETCURSEL, 0, 0);
    SetFocus(box);
    SendMessageW(box, CB_SHOWDROPDOWN, TRUE, 0);
    Pump(400);
    ok = Capture(window.Handle(), L"windows-extension-list.bmp") && ok;
    SendMessageW(box, CB_SHOWDROPDOWN, FALSE, 0);
    Pump(100);

    // The question, captured from inside its own modal loop.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // One file whose two tags differ in title and artist, which brings up the question.
    WriteFile(folder / L"Gruppa krovi.mp3", TaggedFile());
    SendMessageW(window.Control(quillow::win::kTagsChoice), BM_CLICK, 0, 0);
    // Static, because a lambda passed as a timer procedure cannot capture locals.
    static HWND question = window.Question().Handle();
    static bool captured = false;
    // Set before the click below, which does not return while the question waits; the modal loop
    // dispatches the timer. With no window the system picks the id, so the callback stops the
    // timer by the id it receives. Until the question is visible, each tick does nothing.
    SetTimer(nullptr, 0, 800, [](HWND, UINT, UINT_PTR id, DWORD) {
        if (IsWindowVisible(question)) {
            KillTimer(nullptr, id);
            captured = Capture(question, L"windows-question.bmp");
            PostMessageW(question, WM_CLOSE, 0, 0);
        }
    });
    SendMessageW(window.Control(quillow::win::kStartButton), BM_CLICK, 0, 0);
    Pump(300);

    // Files that cannot take their names: the box of the first, "show no
    // more" checked there, then the report at the end.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const wchar_t* name :
         {L"Kino.mp3", L"Кино.mp3", L"Zvezda.mp3", L"Звезда.mp3", L"Кукушка.mp3"}) {
        WriteFile(folder / name, "");
    }
    SendMessageW(window.Control(quillow::win::kTransliterateChoice), BM_CLICK, 0, 0);
    static HWND failure = window.FailureBoxWindow().Handle();
    static HWND report = window.ReportWindow().Handle();
    static bool failureCaptured = false;
    static bool reportCaptured = false;
    // One timer serves both boxes, so only the report's branch stops it. The failure box is
    // captured first and then closed with OK, which lets the run go on to the report on a later
    // tick.
    SetTimer(nullptr, 0, 800, [](HWND, UINT, UINT_PTR id, DWORD) {
        if (!failureCaptured && IsWindowVisible(failure)) {
            failureCaptured = Capture(failure, L"windows-failure-box.bmp");
            SendMessageW(GetDlgItem(failure, quillow::win::kHideRestChoice), BM_CLICK, 0, 0);
            SendMessageW(GetDlgItem(failure, quillow::win::kFailureOkButton), BM_CLICK, 0, 0);
        } else if (IsWindowVisible(report)) {
            KillTimer(nullptr, id);
            reportCaptured = Capture(report, L"windows-report.bmp");
            PostMessageW(report, WM_CLOSE, 0, 0);
        }
    });
    SendMessageW(window.Control(quillow::win::kStartButton), BM_CLICK, 0, 0);
    Pump(300);
    std::filesystem::remove_all(folder);
    CoUninitialize();
    // The timer flags count too: a box that never appeared leaves its flag false and the exit code
    // 1.
    return ok && captured && failureCaptured && reportCaptured ? 0 : 1;
}
