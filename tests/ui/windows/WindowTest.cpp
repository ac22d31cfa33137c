// The Windows window in process, driven with window messages as a user
// would drive it; modal boxes are answered by a thread timer that finds them.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>
#include <objbase.h>
#include <oleacc.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "FailureBox.h"
#include "MainWindow.h"
#include "Painting.h"
#include "ReportDialog.h"
#include "RegistryStore.h"
#include "TagVersionDialog.h"
#include "WinText.h"
#include "engine/Engine.h"
#include "frontend/Layout.h"
#include "support/TempFolder.h"
#include "support/TagBytes.h"

namespace {

using quillow::win::MainWindow;
using quillow::win::Narrow;
using quillow::win::Wide;
namespace win = quillow::win;

// ---------------------------------------------------------------- helpers

// The window whose keyboard handling the pump applies, as the program's loop does.
MainWindow* keyboardWindow = nullptr;

// Handles the queued messages for at least the given time, and once even for zero, since the
// condition is tested at the end. The thread timer's ticks are dispatched here too, so waiting
// steps may run inside a Pump.
void Pump(DWORD milliseconds = 30) {
    const DWORD end = GetTickCount() + milliseconds;
    do {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // A message taken by the window's keyboard handling must not go on: translated and
            // dispatched as well, a Tab or an Alt letter would act a second time in the focused
            // control.
            if (keyboardWindow != nullptr && keyboardWindow->PreTranslateMessage(message)) {
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(5);
    } while (GetTickCount() < end);
}

std::wstring TextOf(HWND window) {
    // The reported length leaves out the closing null, but GetWindowTextW counts it in the buffer
    // size, hence one more. For "mp3" the buffer holds 4 and the call returns 3, to which the
    // string is then cut, so that comparisons don't meet a trailing null.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    // The buffer takes 63 characters and the null; a longer class name would come back cut. The
    // names compared here are far shorter.
    GetClassNameW(window, name, 64);
    return name;
}

// The texts of a dialog's static controls, one after another.
std::wstring StaticTexts(HWND dialog) {
    std::wstring all;
    // The callback has no captures, so that it converts to the function pointer Windows wants; the
    // string to fill travels through the LPARAM instead. Each text gets a line end, which keeps
    // neighbouring controls apart in searches and failure output.
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM data) -> BOOL {
            if (ClassOf(child) == L"Static") {
                *reinterpret_cast<std::wstring*>(data) += TextOf(child) + L"\n";
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&all));
    return all;
}

// The visible system dialog (message box or folder browser) of this thread.
HWND OpenSystemDialog() {
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            // #32770 is the window class of system dialogs. Hidden ones are passed over, and
            // returning FALSE ends the search at the first hit. The result stays null when none is
            // open, which the steps take as "try again at the next tick".
            if (IsWindowVisible(window) && ClassOf(window) == L"#32770") {
                *reinterpret_cast<HWND*>(data) = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Steps run one after another from a thread timer, which also ticks inside
// the modal loops of message boxes and the question; a step that returns
// false is tried again at the next tick.
std::deque<std::function<bool()>> steps;

// Runs at most one step per tick, so messages posted by a step are handled by the modal loop
// before the next step looks at their effect.
void CALLBACK RunSteps(HWND, UINT, UINT_PTR, DWORD) {
    static bool busy = false;
    // A step may send messages that pump the queue themselves, and the timer then ticks inside it.
    // Without this guard the step, still at the front of the queue, would be started again.
    if (busy || steps.empty()) {
        return;
    }
    busy = true;
    // A copy is run, so the function object stays whole even if the queue changes meanwhile. It is
    // removed after it has returned true; false leaves it in front for the next tick.
    auto step = steps.front();
    if (step()) {
        steps.pop_front();
    }
    busy = false;
}

struct BoxSeen {
    std::wstring caption;
    std::wstring text;
    // A modal box disables its owner while it is open, so this is the sign of modality. It has to
    // be read while the box is up, and it stays false when the test names no owner.
    bool ownerDisabled = false;
};

// Waits for a message box, notes it and presses OK.
std::function<bool()> AnswerBox(std::vector<BoxSeen>& seen, HWND owner) {
    // The list is held by reference and must outlive the step; the owner's handle is copied. The
    // step has to be queued before the action that opens the box, because that action doesn't
    // return until the box is closed.
    return [&seen, owner] {
        HWND box = OpenSystemDialog();
        if (box == nullptr) {
            return false;
        }
        seen.push_back(
            {TextOf(box), StaticTexts(box), owner != nullptr && !IsWindowEnabled(owner)});
        // Posted, not sent: the box closes in its own loop after the step has returned, not
        // underneath it.
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        return true;
    };
}

// Waits for the box of a file that kept its name, notes it and answers:
// "show no more boxes" checked first when `hideRest`, then OK, or
// «Остановить» when `stop`; each by its key (Alt+Н, Esc, Alt+О).
std::function<bool()> AnswerFailure(std::vector<BoxSeen>& seen, MainWindow& window,
                                    bool hideRest = false, bool stop = false) {
    return [&seen, &window, hideRest, stop] {
        win::FailureBox& box = window.FailureBoxWindow();
        if (!IsWindowVisible(box.Handle())) {
            return false;
        }
        seen.push_back({TextOf(box.Handle()), box.TextOf(quillow::frontend::Role::FailureText),
                        !IsWindowEnabled(window.Handle())});
        HWND focus = GetFocus();
        if (hideRest) {
            PostMessageW(focus, WM_SYSCHAR, L'н', 1 << 29);
        }
        if (stop) {
            PostMessageW(focus, WM_SYSCHAR, L'О', 1 << 29);
        } else {
            PostMessageW(focus, WM_KEYDOWN, VK_ESCAPE, 1);
        }
        return true;
    };
}

// Waits for the report at the end of a run, notes its totals and its list,
// and closes it with Enter.
std::function<bool()> AnswerReport(std::wstring& totals, std::wstring& details,
                                   MainWindow& window) {
    return [&totals, &details, &window] {
        win::ReportDialog& report = window.ReportWindow();
        if (!IsWindowVisible(report.Handle())) {
            return false;
        }
        totals = report.TextOf(quillow::frontend::Role::TotalsLabel);
        details = TextOf(report.Control(win::kReportDetails));
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 1);
        return true;
    };
}

std::string Id3File(const std::string& artist1, const std::string& title1,
                    const std::string& artist2, const std::string& title2) {
    // Version 2 goes in front and version 1 at the very end, where readers of each look for it;
    // the 64 filler bytes stand for the sound between them. The arguments ending in 1 go to
    // version 1, those ending in 2 to version 2.
    return tagbytes::ArtistTitleV2(artist2, title2) + std::string(64, 'x') +
           tagbytes::ArtistTitleV1(artist1, title1);
}

// The items of the window layout.
const std::vector<std::wstring> kLayoutItems = {L"mp3", L"wma", L"wav", L"flac",
                                                L"ogg", L"opus", L"m4a"};
const std::wstring kLayoutStored = L"mp3\r\nwma\r\nwav\r\nflac\r\nogg\r\nopus\r\nm4a\r\n";

// ---------------------------------------------------------------- fixture

class WindowTest : public ::testing::Test {
protected:
    // Each test gets a registry key ending in its own name, so stored lists don't reach other
    // tests. The key is deleted here as well as in TearDown, since a run that was broken off may
    // have left one behind.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        key_ = L"Software\\Brantmere\\QuillowTest\\" + Wide(info->name());
        RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str());
        steps.clear();
        // With no window given, the requested id is ignored and a new one is returned; KillTimer
        // needs that one.
        timer_ = SetTimer(nullptr, 0, 40, RunSteps);
    }
    // The order matters. The timer stops first, so no leftover step meets a dying window; the
    // pump's pointer is cleared before the window goes; and the window goes before the store it
    // was given by reference. The last Pump clears queued messages before the next test.
    void TearDown() override {
        KillTimer(nullptr, timer_);
        keyboardWindow = nullptr;
        window_.reset();
        store_.reset();
        RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str());
        Pump(10);
    }

    MainWindow& Open() {
        window_.reset();
        store_ = std::make_unique<win::RegistryExtensionStore>(key_);
        window_ = std::make_unique<MainWindow>(*store_);
        EXPECT_TRUE(window_->Create(GetModuleHandleW(nullptr)));
        window_->Show(SW_SHOWNORMAL);
        keyboardWindow = window_.get();
        Pump();
        return *window_;
    }
    // The window opened, "from tags" chosen by a click and `folder` typed in.
    MainWindow& OpenFromTags(const std::string& folder) {
        MainWindow& window = Open();
        ClickAt(window.TagsLabelRect());
        SetWindowTextW(Control(win::kFolderEdit), Wide(folder).c_str());
        return window;
    }
    void Close() {
        SendMessageW(window_->Handle(), WM_CLOSE, 0, 0);
        Pump();
    }
    HWND Control(win::ControlId id) const { return window_->Control(id); }
    HWND ExtensionEdit() const {
        COMBOBOXINFO info{};
        info.cbSize = sizeof(info);
        GetComboBoxInfo(Control(win::kExtensionBox), &info);
        return info.hwndItem;
    }
    void Type(HWND target, const std::wstring& text) {
        for (wchar_t c : text) {
            SendMessageW(target, WM_CHAR, c, 1);
        }
        Pump(10);
    }
    void ClickAt(const RECT& place) {
        const LPARAM at =
            MAKELPARAM((place.left + place.right) / 2, (place.top + place.bottom) / 2);
        SendMessageW(window_->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(window_->Handle(), WM_LBUTTONUP, 0, at);
        Pump(10);
    }
    // The items of the extension box, without the fixed entry that ends its
    // list (a list that lacks it ends in "<no fixed entry>").
    std::vector<std::wstring> Items() const {
        std::vector<std::wstring> items;
        HWND box = Control(win::kExtensionBox);
        const int count = static_cast<int>(SendMessageW(box, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            std::wstring item(
                static_cast<std::size_t>(SendMessageW(box, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
            item.resize(static_cast<std::size_t>(
                SendMessageW(box, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()))));
            items.push_back(item);
        }
        if (items.empty() || items.back() != L"все аудиофайлы") {
            items.push_back(L"<no fixed entry>");
        } else {
            items.pop_back();
        }
        return items;
    }
    // The stored value's type and bytes.
    std::pair<DWORD, std::wstring> Stored() const {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
            return {REG_NONE, {}};
        }
        wchar_t data[256] = {};
        DWORD size = sizeof(data);
        DWORD type = 0;
        RegQueryValueExW(key, L"Extensions", nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
        RegCloseKey(key);
        return {type, std::wstring(data, size / sizeof(wchar_t))};
    }
    void StoreValue(DWORD type, const void* data, DWORD size) const {
        HKEY key = nullptr;
        RegCreateKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr);
        RegSetValueExW(key, L"Extensions", 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(key);
    }

    std::wstring key_;
    UINT_PTR timer_ = 0;
    // Declared before the window, so that by member order too the window is destroyed first and
    // doesn't outlive the store it refers to.
    std::unique_ptr<win::RegistryExtensionStore> store_;
    std::unique_ptr<MainWindow> window_;
};

// ---------------------------------------------------------------- main window

TEST_F(WindowTest, StartsAsTheLayoutSays) {
    MainWindow& window = Open();
    RECT client;
    GetClientRect(window.Handle(), &client);
    const UINT dpi = window.Dpi();
    EXPECT_EQ(client.right, win::Scale(413, dpi));
    EXPECT_EQ(client.bottom, win::Scale(292, dpi));
    const LONG_PTR style = GetWindowLongPtrW(window.Handle(), GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
    EXPECT_EQ(TextOf(window.Handle()), L"Quillow 1.1");

    EXPECT_EQ(TextOf(Control(win::kFolderEdit)), L"");
    EXPECT_FALSE(IsWindowEnabled(Control(win::kStartButton)));
    EXPECT_FALSE(window.TagsSelected());
    EXPECT_EQ(GetFocus(), Control(win::kTransliterateChoice));
    EXPECT_FALSE(window.StatusVisible());
    EXPECT_FALSE(IsWindowVisible(Control(win::kProgressGauge)));
    EXPECT_EQ(TextOf(Control(win::kExtensionBox)), L"mp3");
    EXPECT_EQ(Items(), kLayoutItems);
    // Tahoma with the Cyrillic character set.
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(Control(win::kFolderEdit), WM_GETFONT, 0, 0));
    LOGFONTW logFont{};
    GetObjectW(font, sizeof(logFont), &logFont);
    EXPECT_STREQ(logFont.lfFaceName, L"Tahoma");
    EXPECT_EQ(logFont.lfCharSet, RUSSIAN_CHARSET);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    wchar_t face[64] = {};
    GetTextFaceW(dc, 64, face);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    EXPECT_STREQ(face, L"Tahoma") << "the system substitutes another font";
}

TEST_F(WindowTest, StartButtonFollowsTheFolderText) {
    quillow::test::TempFolder folder;
    folder.Write("song.mp3");
    Open();
    struct Case {
        std::string text;
        bool enabled;
    };
    const Case cases[] = {
        {folder.path(), true},
        {folder.path() + "\\", true},
        {folder / "song.mp3", false},
        {folder / "missing", false},
        {"", false},
        {"C:\\", true},
    };
    // The button is enabled for an existing folder, with or without a trailing separator, and for
    // a drive root. A file, a missing path and an empty text disable it.
    for (const Case& c : cases) {
        SetWindowTextW(Control(win::kFolderEdit), Wide(c.text).c_str());
        Pump(10);
        // IsWindowEnabled promises no more than nonzero for yes, so the result is made a bool
        // before it is compared with one.
        EXPECT_EQ(IsWindowEnabled(Control(win::kStartButton)) != FALSE, c.enabled) << c.text;
    }
    // A folder that appears under an unchanged text is seen at a later tick.
    SetWindowTextW(Control(win::kFolderEdit), Wide(folder / "later").c_str());
    Pump(10);
    EXPECT_FALSE(IsWindowEnabled(Control(win::kStartButton)));
    // Creating the folder sends the edit box nothing, so the window has to find it by looking
    // again on its own. The long Pump gives it time for that.
    CreateDirectoryW(Wide(folder / "later").c_str(), nullptr);
    Pump(500);
    EXPECT_TRUE(IsWindowEnabled(Control(win::kStartButton)));
}

TEST_F(WindowTest, LabelsAndRadioButtonsChooseTheAction) {
    MainWindow& window = Open();
    HWND transliterate = Control(win::kTransliterateChoice);
    HWND tags = Control(win::kTagsChoice);
    ClickAt(window.TagsLabelRect());
    EXPECT_TRUE(window.TagsSelected());
    // The second click on the same label must leave the choice in place, not toggle it.
    ClickAt(window.TagsLabelRect());
    EXPECT_TRUE(window.TagsSelected());
    // Only the selected button is reached with Tab.
    EXPECT_TRUE(GetWindowLongPtrW(tags, GWL_STYLE) & WS_TABSTOP);
    EXPECT_FALSE(GetWindowLongPtrW(transliterate, GWL_STYLE) & WS_TABSTOP);
    ClickAt(window.TransliterateLabelRect());
    EXPECT_FALSE(window.TagsSelected());
    // BM_CLICK goes through the radio button itself, unlike the label clicks above, so both ways
    // of choosing are shown to lead to the same state.
    SendMessageW(tags, BM_CLICK, 0, 0);
    Pump(10);
    EXPECT_TRUE(window.TagsSelected());
    SendMessageW(transliterate, BM_CLICK, 0, 0);
    Pump(10);
    EXPECT_FALSE(window.TagsSelected());
}

// What a screen reader would read of a window, in process (Wine's
// accessibility does not answer across processes).
std::wstring AccessibleNameOf(HWND control) {
    IAccessible* object = nullptr;
    // __uuidof: the import library gives IID_IAccessible as a code stub.
    if (FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT),
                                          __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&object)))) {
        return L"<no object>";
    }
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    const HRESULT got = object->get_accName(self, &name);
    object->Release();
    const std::wstring text = got == S_OK && name != nullptr ? std::wstring(name) : L"<none>";
    SysFreeString(name);
    return text;
}

// Every control that takes input carries its name: an owner-drawn button as
// its window text (its accelerator marked), a box through the hidden static
// text right before it, as the system names an edit by its label. Painted
// as before: the action radios draw no caption.
TEST_F(WindowTest, ControlsCarryTheirNames) {
    MainWindow& window = Open();
    struct Named {
        HWND control;
        std::wstring text;
        std::wstring accessible;  // as the system's accessibility reads it
    };
    const Named buttons[] = {
        {Control(win::kTransliterateChoice), L"П&реобразовать русские имена файлов",
         L"Преобразовать русские имена файлов"},
        {Control(win::kTagsChoice), L"П&ереименовать файлы в соответствии",
         L"Переименовать файлы в соответствии"},
        {GetDlgItem(Control(win::kFolderEdit), win::kBrowseButton), L"Обзор...", L"Обзор..."},
        {Control(win::kStartButton), L"&Запустить", L"Запустить"},
    };
    for (const Named& named : buttons) {
        EXPECT_EQ(TextOf(named.control), named.text);
        EXPECT_EQ(AccessibleNameOf(named.control), named.accessible);
    }
    const std::pair<HWND, std::wstring> boxes[] = {
        {Control(win::kFolderEdit), L"&Папка с файлами:"},
        {Control(win::kExtensionBox), L"&Файлы с расширением:"},
    };
    for (const auto& [box, text] : boxes) {
        HWND label = GetWindow(box, GW_HWNDPREV);
        EXPECT_EQ(ClassOf(label), L"Static");
        EXPECT_EQ(TextOf(label), text);
        EXPECT_FALSE(IsWindowVisible(label));
    }
    // Wine names an edit by its label as Windows does; a combo box it names
    // by its text, where Windows takes the label too.
    EXPECT_EQ(AccessibleNameOf(Control(win::kFolderEdit)), L"Папка с файлами:");
    EXPECT_EQ(window.TextOf(quillow::frontend::Role::TransliterateChoice), L"");
    // Tab still goes from the action pair to the folder box.
    SetFocus(Control(win::kTransliterateChoice));
    EXPECT_EQ(GetNextDlgTabItem(window.Handle(), Control(win::kTransliterateChoice), FALSE),
              Control(win::kFolderEdit));

    // The question's choices are named by their captions, also when a
    // question names other tags.
    win::TagVersionDialog& question = window.Question();
    std::vector<std::wstring> names;
    auto read = [&] {
        for (win::QuestionControlId id : {win::kVersion1Choice, win::kVersion2Choice,
                                          win::kApplyToAllChoice, win::kOkButton}) {
            names.push_back(TextOf(question.Control(id)) + L" | " +
                            AccessibleNameOf(question.Control(id)));
        }
    };
    read();
    quillow::TagRoles roles;
    roles.version1 = quillow::tags::TagKind::Ape;
    roles.version2 = quillow::tags::TagKind::Vorbis;
    roles.mp3 = false;
    steps.push_back([&] {
        if (!IsWindowVisible(question.Handle())) {
            return false;
        }
        read();
        SendMessageW(question.Control(win::kOkButton), BM_CLICK, 0, 0);
        return true;
    });
    question.Ask(quillow::frontend::MakeQuestionTexts("Song.ogg", "A", "T", "B", "T", roles));
    EXPECT_EQ(names, (std::vector<std::wstring>{
                         L"ID3-тэги, версия &1.x: | ID3-тэги, версия 1.x:",
                         L"ID3-тэги, версия &2.x: | ID3-тэги, версия 2.x:",
                         L"&Применить ко всем файлам | Применить ко всем файлам",
                         L"OK | OK",
                         L"APE-тэги: | APE-тэги:",
                         L"тэги Vorbis: | тэги Vorbis:",
                         L"&Применить ко всем файлам | Применить ко всем файлам",
                         L"OK | OK",
                     }));
}

TEST_F(WindowTest, ContactLinkTurnsPurpleOnceOpened) {
    MainWindow& window = Open();
    std::vector<std::wstring> opened;
    bool shellTakes = false;
    // The opener's result says whether the link was taken. The first click is refused and must not
    // mark the link visited; the second is accepted and does. Both attempts are recorded, hence
    // two equal addresses at the end.
    window.SetLinkOpener([&](const std::wstring& link) {
        opened.push_back(link);
        return shellTakes;
    });
    ClickAt(window.ContactLinkRect());
    EXPECT_FALSE(window.LinkVisited());
    shellTakes = true;
    ClickAt(window.ContactLinkRect());
    EXPECT_TRUE(window.LinkVisited());
    EXPECT_EQ(opened, (std::vector<std::wstring>(2, L"mailto:info@quillow.example")));
}

TEST_F(WindowTest, GaugeClampsItsValue) {
    MainWindow& window = Open();
    // The gauge is hidden at the start, so it is shown first; the last check then sees it visible
    // together with a value that was clamped.
    window.SetStatusVisible(true);
    window.SetProgress(150);
    EXPECT_EQ(window.Progress(), 100);
    window.SetProgress(-5);
    EXPECT_EQ(window.Progress(), 0);
    EXPECT_TRUE(IsWindowVisible(Control(win::kProgressGauge)));
}

TEST_F(WindowTest, BrowseWithCtrlOAndCancel) {
    MainWindow& window = Open();
    HWND edit = Control(win::kFolderEdit);
    SetWindowTextW(edit, L"C:\\nowhere");
    SetFocus(edit);
    std::wstring shownTitle;
    bool ownerDisabled = false;
    // Queued before the key is sent: the SendMessageW below doesn't return until the folder dialog
    // is closed, and the timer's step is what closes it. The title and the owner's state are noted
    // inside the step, as both are gone afterwards.
    steps.push_back([&] {
        HWND dialog = OpenSystemDialog();
        if (dialog == nullptr) {
            return false;
        }
        shownTitle = StaticTexts(dialog);
        ownerDisabled = !IsWindowEnabled(window.Handle());
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return true;
    });
    // Ctrl+O as the keyboard sends it.
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    // A sent WM_KEYDOWN doesn't change the thread's key state, so Ctrl is marked as held by hand;
    // 0x80 is the "down" bit. It is cleared again afterwards, or later keys would count as pressed
    // with Ctrl.
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    SendMessageW(edit, WM_KEYDOWN, 'O', 1);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    Pump();
    // An empty queue proves that the dialog really came up and was answered.
    EXPECT_TRUE(steps.empty());
    EXPECT_NE(shownTitle.find(L"Выберите папку с файлами"), std::wstring::npos)
        << Narrow(shownTitle);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_EQ(TextOf(edit), L"C:\\nowhere");
    // Cancelling keeps the typed text, but the focus, which was in the folder box, goes to the
    // selected action's radio button.
    EXPECT_EQ(GetFocus(), Control(win::kTransliterateChoice));
}

TEST_F(WindowTest, BrowseChoosesAFolderAndPreselectsItNextTime) {
    quillow::test::TempFolder folder;
    MainWindow& window = Open();
    const std::wstring path = Wide(folder.path());
    bool okEnabled = false;
    // The user highlights the folder and presses OK.
    steps.push_back([&] {
        HWND dialog = OpenSystemDialog();
        if (dialog == nullptr) {
            return false;
        }
        // Again at each tick until the dialog, filling its tree, has taken it.
        SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(path.c_str()));
        // The window's record of the browsed folder is the sign that the dialog has accepted the
        // selection. OK pressed earlier could return another folder.
        if (window.LastBrowsedFolder() != path) {
            return false;
        }
        okEnabled = IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE;
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        return true;
    });
    // The browse button lives inside the folder box.
    SendMessageW(GetDlgItem(Control(win::kFolderEdit), win::kBrowseButton), BM_CLICK, 0, 0);
    Pump();
    EXPECT_TRUE(okEnabled);
    EXPECT_EQ(TextOf(Control(win::kFolderEdit)), path);
    EXPECT_EQ(window.LastBrowsedFolder(), path);
    EXPECT_EQ(GetFocus(), Control(win::kTransliterateChoice));

    // The next browse opens on it; Cancel leaves the text as it is.
    SetWindowTextW(Control(win::kFolderEdit), L"typed");
    // Even with a text that is no folder, Cancel has to leave both the text and the remembered
    // folder untouched.
    steps.push_back([&] {
        HWND dialog = OpenSystemDialog();
        if (dialog == nullptr) {
            return false;
        }
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return true;
    });
    SendMessageW(GetDlgItem(Control(win::kFolderEdit), win::kBrowseButton), BM_CLICK, 0, 0);
    Pump();
    EXPECT_EQ(TextOf(Control(win::kFolderEdit)), L"typed");
    EXPECT_EQ(window.LastBrowsedFolder(), path);
}

// ---------------------------------------------------------------- extension list

TEST_F(WindowTest, ExtensionBoxCompletesLimitsAndAdds) {
    Open();
    HWND box = Control(win::kExtensionBox);
    HWND edit = ExtensionEdit();
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    Type(edit, L"WA");
    EXPECT_EQ(TextOf(box), L"wav");  // completed to the item
    Type(edit, L"V");
    SetFocus(Control(win::kFolderEdit));
    Pump(10);
    EXPECT_EQ(Items(), kLayoutItems);

    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    Type(edit, L"xyzabcdefghijklmq");  // the seventeenth character is refused
    EXPECT_EQ(TextOf(box), L"xyzabcdefghijklm");
    SetFocus(Control(win::kTransliterateChoice));
    Pump(10);
    std::vector<std::wstring> added = kLayoutItems;
    added.push_back(L"xyzabcdefghijklm");
    EXPECT_EQ(Items(), added);

    // The fixed entry completes as an item does, and is never added.
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    Type(edit, L"Вс");
    EXPECT_EQ(TextOf(box), L"все аудиофайлы");
    SetFocus(Control(win::kFolderEdit));
    Pump(10);
    EXPECT_EQ(Items(), added);
}

TEST_F(WindowTest, ExtensionListRoundTripThroughTheRegistry) {
    Open();
    Close();
    EXPECT_EQ(Stored(), (std::pair<DWORD, std::wstring>{REG_SZ, kLayoutStored + L'\0'}));

    Open();
    HWND edit = ExtensionEdit();
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    Type(edit, L"aac");
    SetFocus(Control(win::kFolderEdit));
    Pump(10);
    Close();

    Open();
    std::vector<std::wstring> added = kLayoutItems;
    added.push_back(L"aac");
    EXPECT_EQ(Items(), added);
    EXPECT_EQ(TextOf(Control(win::kExtensionBox)), L"mp3");
    // Typed and closed at once: not confirmed, not stored.
    SetFocus(ExtensionEdit());
    SendMessageW(ExtensionEdit(), EM_SETSEL, 0, -1);
    Type(ExtensionEdit(), L"ape");
    Close();
    EXPECT_EQ(Stored().second, kLayoutStored + L"aac\r\n" + L'\0');
}

TEST_F(WindowTest, StoredListsAsTheyLoad) {
    struct Case {
        std::wstring stored;
        std::vector<std::wstring> items;
    };
    // The stored items as they were, then the layout's they lack.
    const std::vector<Case> cases = {
        {L"mp3\r\nwma\r\nwav\r\n", kLayoutItems},
        {L"OGG\r\n", {L"OGG", L"mp3", L"wma", L"wav", L"flac", L"opus", L"m4a"}},
        {L"mp3\r\n\r\nwav", {L"mp3", L"", L"wav", L"wma", L"flac", L"ogg", L"opus", L"m4a"}},
        {L"a\nb\n", {L"a", L"b", L"mp3", L"wma", L"wav", L"flac", L"ogg", L"opus", L"m4a"}},
        {L"", kLayoutItems},
    };
    for (const Case& c : cases) {
        StoreValue(REG_SZ, c.stored.c_str(),
                   static_cast<DWORD>((c.stored.size() + 1) * sizeof(wchar_t)));
        Open();
        EXPECT_EQ(Items(), c.items) << Narrow(c.stored);
        EXPECT_EQ(TextOf(Control(win::kExtensionBox)), L"mp3");
        window_.reset();
    }
}

TEST_F(WindowTest, NumberValueShowsTheErrorBoxAndKeepsTheLayoutItems) {
    const DWORD number = 5;
    StoreValue(REG_DWORD, &number, sizeof(number));
    std::vector<BoxSeen> seen;
    steps.push_back(AnswerBox(seen, nullptr));
    Open();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, L"Quillow");
    EXPECT_NE(seen[0].text.find(L"Invalid data type for 'Extensions'"), std::wstring::npos);
    EXPECT_EQ(seen[0].text.find(L"'Extensions'."), std::wstring::npos);
    EXPECT_EQ(Items(), kLayoutItems);
}

// ---------------------------------------------------------------- runs

TEST_F(WindowTest, TransliterationRunWithACollision) {
    quillow::test::TempFolder folder;
    folder.Write("ветер.mp3");
    folder.Write("Шар.mp3");
    folder.Write("Shar.mp3");
    folder.Write("notes.txt");
    MainWindow& window = Open();
    SetWindowTextW(Control(win::kFolderEdit), Wide(folder.path() + "\\").c_str());
    Pump(10);
    ASSERT_TRUE(IsWindowEnabled(Control(win::kStartButton)));
    std::vector<BoxSeen> seen;
    steps.push_back(AnswerFailure(seen, window));
    SendMessageW(Control(win::kStartButton), BM_CLICK, 0, 0);
    Pump();

    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(folder.Names(),
              (std::set<std::string>{"Shar.mp3", "notes.txt", "veter.mp3", "Шар.mp3"}));
    ASSERT_EQ(seen.size(), 1u);
    using quillow::frontend::Said;
    using quillow::frontend::Say;
    EXPECT_EQ(seen[0].caption, Wide(Say(Said::RenameBoxCaption, {"Шар.mp3"})));
    EXPECT_NE(seen[0].text.find(Wide(Say(Said::RenameBoxText, {"Шар.mp3"}) +
                                     "\nПричина: имя «Shar.mp3» уже занято.")),
              std::wstring::npos);
    EXPECT_TRUE(seen[0].ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(window.Handle()));
    // The trailing separator went from the box; counter and gauge stay.
    EXPECT_EQ(TextOf(Control(win::kFolderEdit)), Wide(folder.path()));
    EXPECT_TRUE(window.StatusVisible());
    EXPECT_EQ(window.StatusLabelText(), L"Файлов:  3/3");
    EXPECT_EQ(window.Progress(), 100);

    EXPECT_EQ(window.StatusNoteText(), L"");

    // A run that matches no file says so above the counter, which stays.
    SetWindowTextW(Control(win::kExtensionBox), L"ogg");
    SendMessageW(Control(win::kStartButton), BM_CLICK, 0, 0);
    Pump();
    EXPECT_TRUE(window.StatusVisible());
    EXPECT_EQ(window.StatusLabelText(), L"Файлов:  0/0");
    EXPECT_EQ(window.StatusNoteText(), L"ни один файл не подходит под «*.ogg»");
    EXPECT_EQ(window.Progress(), 0);
}

// 50 files that cannot take their names: "show no more boxes" (Alt+Н) at
// the first gives that box alone, then one report of the 50 under their
// cause, its list reached with Alt+Н and Tab.
TEST_F(WindowTest, BoxesHeldBackEndInOneReport) {
    quillow::test::TempFolder folder;
    for (int i = 0; i < 50; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "%02d.mp3", i);
        folder.Write(std::string("Shar") + name);
        folder.Write(std::string("Шар") + name);
    }
    folder.Write("ветер.mp3");
    MainWindow& window = Open();
    SetWindowTextW(Control(win::kFolderEdit), Wide(folder.path()).c_str());
    Pump(10);
    std::vector<BoxSeen> seen;
    std::wstring totals;
    std::wstring details;
    HWND report = window.ReportWindow().Handle();
    HWND focusInList = nullptr;
    steps.push_back(AnswerFailure(seen, window, true));
    steps.push_back([&] {
        if (!IsWindowVisible(report)) {
            return false;
        }
        PostMessageW(GetFocus(), WM_SYSCHAR, L'н', 1 << 29);
        return true;
    });
    steps.push_back([&] {
        focusInList = GetFocus();
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 1);  // on to OK
        return true;
    });
    steps.push_back(AnswerReport(totals, details, window));
    SendMessageW(Control(win::kStartButton), BM_CLICK, 0, 0);
    Pump();
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(focusInList, window.ReportWindow().Control(win::kReportDetails));
    EXPECT_EQ(totals, L"Переименовано: 1\nУже с нужным именем: 50\nС ошибкой: 50\nНе обработано: 0");
    EXPECT_EQ(details.rfind(L"новое имя уже занято — 50:\r\n    Шар00.mp3 → «Shar00.mp3»\r\n", 0),
              0u)
        << Narrow(details);
    EXPECT_EQ(window.StatusLabelText(), L"Файлов:  101/101");
    EXPECT_EQ(window.StatusNoteText(), L"");
}

// «Остановить» (Alt+О) ends the run at that file: nothing further is
// renamed, the report counts what was not reached, the note says so.
TEST_F(WindowTest, StopInABoxEndsTheRunWithAReport) {
    quillow::test::TempFolder folder;
    for (const char* name : {"Shar.mp3", "а.mp3", "б.mp3", "Шар.mp3", "ю.mp3", "я.mp3"}) {
        folder.Write(name);
    }
    MainWindow& window = Open();
    SetWindowTextW(Control(win::kFolderEdit), Wide(folder.path()).c_str());
    Pump(10);
    std::vector<BoxSeen> seen;
    std::wstring totals;
    std::wstring details;
    steps.push_back(AnswerFailure(seen, window, false, true));
    steps.push_back(AnswerReport(totals, details, window));
    SendMessageW(Control(win::kStartButton), BM_CLICK, 0, 0);
    Pump();
    EXPECT_TRUE(steps.empty());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].ownerDisabled);
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"Shar.mp3", "a.mp3", "b.mp3", "Шар.mp3",
                                                     "ю.mp3", "я.mp3"}));
    EXPECT_EQ(totals, L"Запуск остановлен.\nПереименовано: 2\nУже с нужным именем: 1\n"
                      L"С ошибкой: 1\nНе обработано: 2");
    EXPECT_EQ(window.StatusLabelText(), L"Файлов:  4/6");
    EXPECT_EQ(window.StatusNoteText(), L"остановлено");
}

// The box's own keys: Enter on the check box and the close box mean OK;
// Tab goes through the check box, OK and «Остановить».
TEST_F(WindowTest, FailureBoxByKeyboard) {
    quillow::test::TempFolder folder;
    for (const char* name : {"Ant.mp3", "Ант.mp3", "Bee.mp3", "Бее.mp3", "Kar.mp3", "Кар.mp3"}) {
        folder.Write(name);
    }
    MainWindow& window = Open();
    SetWindowTextW(Control(win::kFolderEdit), Wide(folder.path()).c_str());
    Pump(10);
    win::FailureBox& box = window.FailureBoxWindow();
    std::vector<HWND> walk;
    int boxes = 0;
    auto open = [&] { return IsWindowVisible(box.Handle()) != FALSE; };
    auto tab = [&] {
        walk.push_back(GetFocus());
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 1);
        return true;
    };
    // Ант.mp3: Tab from OK through «Остановить» to the check box; Enter
    // there means OK.
    steps.push_back([&] {
        if (!open()) {
            return false;
        }
        ++boxes;
        return tab();
    });
    steps.push_back(tab);
    steps.push_back([&] {
        walk.push_back(GetFocus());
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 1);
        return true;
    });
    // Бее.mp3: the close box. Кар.mp3: Space on OK.
    steps.push_back([&] {
        if (!open()) {
            return false;
        }
        ++boxes;
        PostMessageW(box.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
    });
    steps.push_back([&] {
        if (!open()) {
            return false;
        }
        ++boxes;
        PostMessageW(box.Control(win::kFailureOkButton), WM_KEYDOWN, VK_SPACE, 1);
        PostMessageW(box.Control(win::kFailureOkButton), WM_KEYUP, VK_SPACE, 0xC0000001);
        return true;
    });
    SendMessageW(Control(win::kStartButton), BM_CLICK, 0, 0);
    Pump();
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(boxes, 3);
    ASSERT_EQ(walk.size(), 3u);
    EXPECT_EQ(walk[0], box.Control(win::kFailureOkButton));
    EXPECT_EQ(walk[1], box.Control(win::kFailureStopButton));
    EXPECT_EQ(walk[2], box.Control(win::kHideRestChoice));
    EXPECT_EQ(window.StatusLabelText(), L"Файлов:  6/6");  // no box stopped the run
}

TEST_F(WindowTest, TagRunAsksAndTakesTheAnswers) {
    quillow::test::TempFolder folder;
    folder.Write("a.mp3", Id3File("Artist1", "Title1", "Artist2", "Title2"));
    folder.Write("b.mp3", Id3File("Old", "One", "New", "Two"));
    MainWindow& window = OpenFromTags(folder.path());
    Pump(10);

    win::TagVersionDialog& question = window.Question();
    HWND dialog = question.Handle();
    std::vector<std::wstring> artistLines;
    bool mainDisabled = false;
    bool survivedKeys = false;
    // First question: Enter and Escape do nothing; version 1, then OK.
    steps.push_back([&] {
        if (!IsWindowVisible(dialog)) {
            return false;
        }
        mainDisabled = !IsWindowEnabled(window.Handle());
        artistLines.push_back(question.TextOf(quillow::frontend::Role::Artist1Label));
        EXPECT_FALSE(question.Version1Selected());
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 1);
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);
        return true;
    });
    steps.push_back([&] {
        survivedKeys = IsWindowVisible(dialog) != FALSE;
        SendMessageW(question.Control(win::kVersion1Choice), BM_CLICK, 0, 0);
        SendMessageW(question.Control(win::kOkButton), BM_CLICK, 0, 0);
        return true;
    });
    // Second question: version 2 again at the opening; closed with the close box.
    steps.push_back([&] {
        if (!IsWindowVisible(dialog)) {
            return false;
        }
        artistLines.push_back(question.TextOf(quillow::frontend::Role::Artist2Label));
        EXPECT_FALSE(question.Version1Selected());
        PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
    });
    SendMessageW(Control(win::kStartButton), BM_CLICK, 0, 0);
    Pump();

    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(mainDisabled);
    EXPECT_TRUE(survivedKeys);
    EXPECT_EQ(artistLines,
              (std::vector<std::wstring>{L"Исполнитель:     Artist1", L"Исполнитель:     New"}));
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"Artist1 - Title1.mp3", "New - Two.mp3"}));
    EXPECT_EQ(window.StatusLabelText(), L"Файлов:  2/2");
}

// A line cut at the dialog's edge shows whole as the tooltip of its place;
// a line that fits has none.
TEST_F(WindowTest, QuestionLineThatDoesNotFitHasItsWholeTextAsTooltip) {
    quillow::test::TempFolder folder;
    folder.Write("a.mp3", Id3File("A", "T", std::string(160, 'W'), "T2"));
    MainWindow& window = OpenFromTags(folder.path());
    Pump(10);
    win::TagVersionDialog& question = window.Question();
    HWND dialog = question.Handle();
    std::vector<std::wstring> tips;
    std::wstring artistLine;
    steps.push_back([&] {
        if (!IsWindowVisible(dialog)) {
            return false;
        }
        artistLine = question.TextOf(quillow::frontend::Role::Artist2Label);
        HWND tooltip = question.Tooltip();
        const LRESULT count = tooltip ? SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0) : 0;
        for (LRESULT i = 0; i < count; ++i) {
            std::vector<wchar_t> text(1024);
            TOOLINFOW tool{};
            tool.cbSize = TTTOOLINFOW_V2_SIZE;
            tool.lpszText = text.data();
            SendMessageW(tooltip, TTM_ENUMTOOLSW, i, reinterpret_cast<LPARAM>(&tool));
            tips.emplace_back(text.data());
        }
        PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
    });
    SendMessageW(Control(win::kStartButton), BM_CLICK, 0, 0);
    Pump();

    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(artistLine.size(), std::wstring(L"Исполнитель:     ").size() + 160);
    EXPECT_EQ(tips, std::vector<std::wstring>{artistLine});
}

// ---------------------------------------------------------------- keyboard

void PressKey(HWND target, WPARAM key) {
    // Posted, not sent, because the window's keyboard handling sits in Pump's loop and a sent
    // message would go past it. The release carries bits 30 and 31, meaning that the key was down
    // and is now going up.
    PostMessageW(target, WM_KEYDOWN, key, 1);
    PostMessageW(target, WM_KEYUP, key, 0xC0000001);
    Pump(10);
}

// Alt and a letter as the keyboard sends them after TranslateMessage.
void PressAlt(HWND target, wchar_t letter) {
    // Bit 29 says that Alt is held. The message is posted as a finished character, so no real key
    // press or keyboard layout is needed for the Cyrillic letters.
    PostMessageW(target, WM_SYSCHAR, letter, 1 << 29);
    Pump(10);
}

TEST_F(WindowTest, KeyboardMovesThroughTheWindow) {
    quillow::test::TempFolder folder;
    MainWindow& window = Open();
    HWND transliterate = Control(win::kTransliterateChoice);
    HWND tags = Control(win::kTagsChoice);
    HWND edit = Control(win::kFolderEdit);
    HWND browse = GetDlgItem(edit, win::kBrowseButton);
    HWND start = Control(win::kStartButton);
    SetWindowTextW(edit, Wide(folder.path()).c_str());
    Pump(10);
    ASSERT_TRUE(IsWindowEnabled(start));
    ASSERT_EQ(GetFocus(), transliterate);

    // Tab: the action pair (its selected button), the folder box and its
    // browse button, the extension box, the start button, and round again.
    const HWND order[] = {edit, browse, ExtensionEdit(), start, transliterate};
    for (HWND expected : order) {
        PressKey(GetFocus(), VK_TAB);
        EXPECT_EQ(GetFocus(), expected) << ClassOf(GetFocus()).size();
    }
    // The arrows select the other button of the pair and move there.
    PressKey(transliterate, VK_DOWN);
    EXPECT_TRUE(window.TagsSelected());
    EXPECT_EQ(GetFocus(), tags);
    PressKey(tags, VK_UP);
    EXPECT_FALSE(window.TagsSelected());
    EXPECT_EQ(GetFocus(), transliterate);
    PressKey(transliterate, VK_RIGHT);
    EXPECT_TRUE(window.TagsSelected());
    // One tab stop for the pair: the selected button.
    SetFocus(start);
    PressKey(start, VK_TAB);
    EXPECT_EQ(GetFocus(), tags);

    // Alt and the underlined letter, lower or upper case.
    struct Accelerator {
        wchar_t letter;
        HWND focus;
        int tagsSelected;  // -1: unchanged
    };
    const Accelerator accelerators[] = {
        {L'п', edit, -1},           {L'Ф', ExtensionEdit(), -1}, {L'р', transliterate, 0},
        {L'Е', tags, 1},            {L'Р', transliterate, 0},
    };
    for (const Accelerator& a : accelerators) {
        SetFocus(start);
        PressAlt(start, a.letter);
        EXPECT_EQ(GetFocus(), a.focus) << static_cast<int>(a.letter);
        if (a.tagsSelected >= 0) {
            EXPECT_EQ(window.TagsSelected(), a.tagsSelected == 1);
        }
    }
    // The same keys in a Latin layout: the key's place (its scan code)
    // decides, whatever letter the layout puts on it.
    struct LatinKey {
        wchar_t typed;
        int scanCode;
        HWND focus;
    };
    const LatinKey latin[] = {
        {L'g', 0x22, edit},             // П
        {L'q', 0x1E, ExtensionEdit()},  // Ф's key, which a French layout calls Q
        {L't', 0x14, tags},             // Е
        {L'h', 0x23, transliterate},    // Р
        {L'a', 0x10, start},            // Й's key: nothing
    };
    for (const LatinKey& k : latin) {
        SetFocus(start);
        PostMessageW(start, WM_SYSCHAR, k.typed, (k.scanCode << 16) | (1 << 29));
        Pump(10);
        EXPECT_EQ(GetFocus(), k.focus) << static_cast<char>(k.typed);
    }
    EXPECT_FALSE(window.TagsSelected());
}

TEST_F(WindowTest, WholeRunByKeyboardAlone) {
    struct Case {
        const char* name;
        WPARAM key;  // 0: Alt+З; 1: Alt and З's key in a Latin layout
    };
    for (const Case c : {Case{"Space", VK_SPACE}, Case{"Enter", VK_RETURN}, Case{"Alt", 0},
                         Case{"Alt, Latin", 1}}) {
        quillow::test::TempFolder folder;
        folder.Write("ветер.mp3");
        MainWindow& window = Open();
        PressKey(GetFocus(), VK_TAB);
        ASSERT_EQ(GetFocus(), Control(win::kFolderEdit));
        Type(GetFocus(), Wide(folder.path()));
        for (int i = 0; i < 3; ++i) {  // browse button, extension box, start button
            PressKey(GetFocus(), VK_TAB);
        }
        ASSERT_EQ(GetFocus(), Control(win::kStartButton)) << c.name;
        if (c.key == 0) {
            SetFocus(Control(win::kTransliterateChoice));
            PressAlt(GetFocus(), L'з');
        } else if (c.key == 1) {
            SetFocus(Control(win::kTransliterateChoice));
            PostMessageW(GetFocus(), WM_SYSCHAR, L'p', (0x19 << 16) | (1 << 29));
        } else {
            PressKey(GetFocus(), c.key);
        }
        Pump();
        EXPECT_EQ(folder.Names(), std::set<std::string>{"veter.mp3"}) << c.name;
        EXPECT_EQ(window.StatusLabelText(), L"Файлов:  1/1") << c.name;
    }
}

TEST_F(WindowTest, QuestionByKeyboard) {
    quillow::test::TempFolder folder;
    folder.Write("a.mp3", Id3File("Artist1", "Title1", "Artist2", "Title2"));
    folder.Write("b.mp3", Id3File("Band1", "Song1", "Band2", "Song2"));
    folder.Write("c.mp3", Id3File("Solo1", "Tune1", "Solo2", "Tune2"));
    MainWindow& window = OpenFromTags(folder.path());
    Pump(10);
    win::TagVersionDialog& question = window.Question();
    HWND dialog = question.Handle();
    HWND ok = question.Control(win::kOkButton);
    std::vector<HWND> focusWalk;
    auto open = [dialog] { return IsWindowVisible(dialog) != FALSE; };
    // a.mp3: Tab to OK; Enter and Escape there do nothing; Space (version 2).
    bool stayedOpen = false;
    steps.push_back([&] {
        if (!open()) {
            return false;
        }
        focusWalk.push_back(GetFocus());
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 1);
        return true;
    });
    steps.push_back([&] {
        focusWalk.push_back(GetFocus());
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 1);
        return true;
    });
    steps.push_back([&] {
        focusWalk.push_back(GetFocus());
        PostMessageW(ok, WM_KEYDOWN, VK_RETURN, 1);
        PostMessageW(ok, WM_CHAR, L'\r', 1);
        PostMessageW(ok, WM_KEYUP, VK_RETURN, 0xC0000001);
        PostMessageW(ok, WM_KEYDOWN, VK_ESCAPE, 1);
        return true;
    });
    steps.push_back([&] {
        stayedOpen = open();
        PostMessageW(ok, WM_KEYDOWN, VK_SPACE, 1);
        PostMessageW(ok, WM_KEYUP, VK_SPACE, 0xC0000001);
        return true;
    });
    // b.mp3: Alt+1, Tab to OK, Space.
    steps.push_back([&] {
        if (!open()) {
            return false;
        }
        PostMessageW(GetFocus(), WM_SYSCHAR, L'1', 1 << 29);
        return true;
    });
    steps.push_back([&] {
        EXPECT_TRUE(question.Version1Selected());
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 1);
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 1);
        return true;
    });
    steps.push_back([&] {
        EXPECT_EQ(GetFocus(), ok);
        PostMessageW(ok, WM_KEYDOWN, VK_SPACE, 1);
        PostMessageW(ok, WM_KEYUP, VK_SPACE, 0xC0000001);
        return true;
    });
    // c.mp3: the arrow to version 1 and back to 2, then Tab and Space.
    steps.push_back([&] {
        if (!open()) {
            return false;
        }
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_UP, 1);
        return true;
    });
    steps.push_back([&] {
        EXPECT_TRUE(question.Version1Selected());
        EXPECT_EQ(GetFocus(), question.Control(win::kVersion1Choice));
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_DOWN, 1);
        return true;
    });
    steps.push_back([&] {
        EXPECT_FALSE(question.Version1Selected());
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 1);
        return true;
    });
    steps.push_back([&] {
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 1);
        return true;
    });
    steps.push_back([&] {
        PostMessageW(ok, WM_KEYDOWN, VK_SPACE, 1);
        PostMessageW(ok, WM_KEYUP, VK_SPACE, 0xC0000001);
        return true;
    });
    SendMessageW(Control(win::kStartButton), BM_CLICK, 0, 0);
    Pump();
    EXPECT_TRUE(steps.empty());
    // The selected version, "apply to all files", OK.
    ASSERT_EQ(focusWalk.size(), 3u);
    EXPECT_EQ(focusWalk[0], question.Control(win::kVersion2Choice));
    EXPECT_EQ(focusWalk[1], question.Control(win::kApplyToAllChoice));
    EXPECT_EQ(focusWalk[2], ok);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"Artist2 - Title2.mp3", "Band1 - Song1.mp3",
                                                     "Solo2 - Tune2.mp3"}));
}

TEST_F(WindowTest, AnswerForAllFilesHoldsForTheRun) {
    quillow::test::TempFolder folder;
    folder.Write("a.mp3", Id3File("OldA", "One", "NewA", "Two"));
    folder.Write("b.mp3", Id3File("OldB", "One", "NewB", "Two"));
    folder.Write("c.mp3", Id3File("OldC", "One", "NewC", "Two"));
    MainWindow& window = OpenFromTags(folder.path());
    Pump(10);
    win::TagVersionDialog& question = window.Question();
    int asked = 0;
    bool uncheckedAtOpening = true;
    auto answer = [&](bool forAll) {
        return [&, forAll] {
            if (!IsWindowVisible(question.Handle())) {
                return false;
            }
            ++asked;
            uncheckedAtOpening &= !question.AppliesToAll();
            if (forAll) {
                // П's key in a Latin layout: the letter typed is the key's there.
                PostMessageW(GetFocus(), WM_SYSCHAR, L'g', (0x22 << 16) | (1 << 29));
            }
            PostMessageW(GetFocus(), WM_SYSCHAR, L'1', 1 << 29);
            PostMessageW(question.Control(win::kOkButton), WM_KEYDOWN, VK_SPACE, 1);
            PostMessageW(question.Control(win::kOkButton), WM_KEYUP, VK_SPACE, 0xC0000001);
            return true;
        };
    };
    // a.mp3 for itself, b.mp3 for the rest of the run: c.mp3 is not asked.
    steps.push_back(answer(false));
    steps.push_back(answer(true));
    SendMessageW(Control(win::kStartButton), BM_CLICK, 0, 0);
    Pump();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(uncheckedAtOpening);
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"OldA - One.mp3", "OldB - One.mp3",
                                                     "OldC - One.mp3"}));
}

// ---------------------------------------------------------------- long runs

// What the window painted during a run: each count with the run's clock at
// its paint, and the gauge's paints.
struct RunPaints {
    MainWindow* window = nullptr;
    const quillow::frontend::WindowRunView::Clock::time_point* now = nullptr;
    std::vector<std::pair<int, quillow::frontend::WindowRunView::Clock::time_point>> counts;
    int gaugePaints = 0;
    int stopFrom = 0;
    UINT stopMessage = 0;
    int stoppedAt = -1;
    // Atomic because the asking thread reads it while the window's thread sets it; the other
    // fields are used on the window's thread.
    std::atomic<bool> filesGoing{false};
};
// Lets the subclass procedure find the current record. It is null outside a run, and paints are
// then passed on uncounted.
RunPaints* runPaints = nullptr;

// The count of "Файлов:  N/M".
int CountOf(const std::wstring& status) {
    const auto space = status.rfind(L' ');
    return space == std::wstring::npos ? -1 : std::atoi(Narrow(status.substr(space + 1)).c_str());
}

LRESULT CALLBACK CountPaints(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                             DWORD_PTR) {
    if (message == WM_PAINT && runPaints != nullptr && runPaints->window->Running()) {
        if (id == 1) {
            ++runPaints->gaugePaints;
        } else {
            const int count = CountOf(runPaints->window->StatusLabelText());
            runPaints->counts.emplace_back(count, *runPaints->now);
            runPaints->filesGoing = true;
            if (runPaints->stopMessage != 0 && runPaints->stoppedAt < 0 &&
                count >= runPaints->stopFrom) {
                runPaints->stoppedAt = count;
                PostMessageW(hwnd, runPaints->stopMessage,
                             runPaints->stopMessage == WM_KEYDOWN ? VK_ESCAPE : 0, 1);
                // A click meanwhile is not taken.
                RECT tags = runPaints->window->TagsLabelRect();
                PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON,
                             MAKELPARAM(tags.left + 5, tags.top + 5));
            }
        }
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

// While files go the counter and the gauge are painted 10 to 20 times a
// second (by the run's clock, which the test drives: each file takes 3 to
// 11 ms), the last count at once; Esc after 832 files of 2,000, closing
// after 100 of 300, stop the run after the file in hand, and the window
// answers another program all along.
// QUILLOW_LONG_RUN_FILES: the Esc run over more files, by hand (the stop
// comes at the same share of it).
TEST_F(WindowTest, LongRunRepaintsTenToTwentyTimesASecondAnswersAndStops) {
    using std::chrono::milliseconds;
    const char* byHand = std::getenv("QUILLOW_LONG_RUN_FILES");
    const int escFiles = byHand != nullptr ? std::max(2000, std::atoi(byHand)) : 2000;
    for (UINT stop : {static_cast<UINT>(WM_KEYDOWN), static_cast<UINT>(WM_CLOSE)}) {
        const int kFiles = stop == WM_KEYDOWN ? escFiles : 300;
        const int kStopFrom = stop == WM_KEYDOWN ? escFiles * 832 / 2000 : 100;
        quillow::test::TempFolder folder;
        for (int i = 0; i < kFiles; ++i) {
            char name[32];
            std::snprintf(name, sizeof(name), "ветер%05d.mp3", i);
            folder.Write(name);
        }
        MainWindow& window = Open();
        quillow::frontend::WindowRunView::Clock::time_point now{};
        int turn = 0;
        window.SetClockForTests([&] {
            now += milliseconds(3 + turn++ % 9);
            return now;
        });
        RunPaints paints;
        paints.window = &window;
        paints.now = &now;
        paints.stopMessage = stop;
        paints.stopFrom = kStopFrom;
        const std::wstring total = L"/" + std::to_wstring(kFiles);
        runPaints = &paints;
        HWND main = window.Handle();
        SetWindowSubclass(main, CountPaints, 0, 0);
        SetWindowSubclass(Control(win::kProgressGauge), CountPaints, 1, 0);
        SetWindowTextW(Control(win::kFolderEdit), Wide(folder.path()).c_str());
        Pump(10);

        // Another program asks the window while the run goes through the
        // files, as the system's test for a hung window does.
        std::atomic<bool> running{true};
        std::atomic<bool> askerDone{false};
        std::atomic<int> answered{0};
        std::atomic<int> unanswered{0};
        std::atomic<unsigned long long> slowest{0};  // ms, the longest answer
        std::thread asker([&] {
            while (running) {
                if (!paints.filesGoing) {
                    Sleep(5);
                    continue;
                }
                DWORD_PTR result = 0;
                const ULONGLONG asked = GetTickCount64();
                if (SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result) != 0) {
                    ++answered;
                    slowest = std::max<unsigned long long>(slowest, GetTickCount64() - asked);
                } else {
                    ++unanswered;
                }
                Sleep(20);
            }
            askerDone = true;
        });
        // A stopped run ends with its report, a closed window without one.
        std::wstring totals;
        std::wstring details;
        if (stop == WM_KEYDOWN) {
            steps.push_back(AnswerReport(totals, details, window));
        }
        SendMessageW(Control(win::kStartButton), BM_CLICK, 0, 0);
        running = false;
        // Its last question may still be on its way: keep answering sent
        // messages (and only those) until it has its reply.
        while (!askerDone) {
            MSG message;
            PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            Sleep(1);
        }
        asker.join();
        runPaints = nullptr;

        const int done = paints.stoppedAt;
        ASSERT_GE(done, kStopFrom) << "stop " << stop;
        const auto& counts = paints.counts;
        ASSERT_GE(counts.size(), 3u);
        // Once before the files, then every 50 to 100 ms, each count once,
        // the last one at once.
        EXPECT_EQ(counts[1].first, 0);
        for (std::size_t i = 2; i + 1 < counts.size(); ++i) {
            const auto gap = counts[i].second - counts[i - 1].second;
            ASSERT_TRUE(gap >= milliseconds(50) && gap < milliseconds(100))
                << counts[i].first << " stop " << stop;
            ASSERT_GT(counts[i].first, counts[i - 1].first);
        }
        const double seconds =
            std::chrono::duration<double>(counts.back().second - counts[1].second).count();
        const double perSecond = static_cast<double>(counts.size() - 2) / seconds;
        EXPECT_GE(perSecond, 10.0);
        EXPECT_LE(perSecond, 20.0);
        EXPECT_EQ(counts.back().first, done);
        // The gauge is painted with the counter, and only when its value moved.
        EXPECT_GT(paints.gaugePaints, 0);
        EXPECT_LE(paints.gaugePaints, static_cast<int>(counts.size()));
        EXPECT_GT(answered.load(), 0);
        EXPECT_EQ(unanswered.load(), 0);
        std::printf("[ long run ] %d of %d files, %zu paints, %d answers, the slowest in %llu ms\n",
                    done, kFiles, counts.size(), answered.load(), slowest.load());
        const std::set<std::string> names = folder.Names();
        EXPECT_EQ(names.size(), static_cast<std::size_t>(kFiles));
        const auto renamed = std::count_if(names.begin(), names.end(), [](const std::string& n) {
            return n.rfind("veter", 0) == 0;
        });
        EXPECT_EQ(renamed, done) << "stop " << stop;
        EXPECT_EQ(window.StatusLabelText(), L"Файлов:  " + std::to_wstring(done) + total);
        EXPECT_FALSE(window.TagsSelected());
        if (stop == WM_CLOSE) {
            Pump();
            EXPECT_EQ(window.Handle(), nullptr);  // closed once the run had stopped
        } else {
            EXPECT_TRUE(steps.empty());
            EXPECT_EQ(totals, L"Запуск остановлен.\nПереименовано: " + std::to_wstring(done) +
                                  L"\nУже с нужным именем: 0\nС ошибкой: 0\nНе обработано: " +
                                  std::to_wstring(kFiles - done));
            EXPECT_EQ(window.StatusNoteText(), L"остановлено");
            RemoveWindowSubclass(main, CountPaints, 0);
            EXPECT_TRUE(IsWindowVisible(main));
        }
    }
}

// ---------------------------------------------------------------- session end

// Logoff or shutdown: asked first, the window says yes; when the session
// really ends, the list as it stands is in the registry at once, in the
// form closing writes, and the window stays as it is (nothing freed).
TEST_F(WindowTest, SessionEndWritesTheListAsItStands) {
    MainWindow& window = Open();
    HWND edit = ExtensionEdit();
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    Type(edit, L"aac");
    SetFocus(Control(win::kFolderEdit));
    Pump(10);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    Type(edit, L"xyz");  // typed, not taken
    EXPECT_EQ(SendMessageW(window.Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    // A session end called off writes nothing.
    SendMessageW(window.Handle(), WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
    EXPECT_EQ(Stored().first, static_cast<DWORD>(REG_NONE));
    SendMessageW(window.Handle(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    EXPECT_EQ(Stored(), (std::pair<DWORD, std::wstring>{
                            REG_SZ, kLayoutStored + L"aac\r\n" + L'\0'}));
    EXPECT_EQ(OpenSystemDialog(), nullptr);
    EXPECT_TRUE(IsWindowVisible(window.Handle()));
    EXPECT_EQ(TextOf(Control(win::kExtensionBox)), L"xyz");
    std::vector<std::wstring> added = kLayoutItems;
    added.push_back(L"aac");
    EXPECT_EQ(Items(), added);
}

// The session's end as the system sends it, from another thread, while a
// run goes through the files.
struct SessionEndWatch {
    MainWindow* window = nullptr;
    HANDLE due = nullptr;  // set once the counter shows 100 files
    std::wstring statusAtEnd;
};
SessionEndWatch* sessionEndWatch = nullptr;

LRESULT CALLBACK WatchSessionEnd(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                 DWORD_PTR) {
    if (SessionEndWatch* watch = sessionEndWatch) {
        if (message == WM_PAINT && watch->window->Running() &&
            watch->window->StatusLabelText() == L"Файлов:  100/300") {
            SetEvent(watch->due);
        } else if (message == WM_ENDSESSION) {
            // The count the run had reached, which the counter may not show yet.
            watch->statusAtEnd = L"Файлов:  " + std::to_wstring(watch->window->FilesDone()) + L"/300";
        }
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

// The list is in the registry while the run still goes on, and the run stops
// after the file in hand: no file after the one the session's end met.
TEST_F(WindowTest, SessionEndDuringARunWritesAtOnceAndStopsIt) {
    quillow::test::TempFolder folder;
    for (int i = 0; i < 300; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "ветер%03d.mp3", i);
        folder.Write(name);
    }
    MainWindow& window = Open();
    // Each file takes 10 ms by the run's clock: the counter is painted every
    // 5 files, 100 among them.
    std::chrono::steady_clock::time_point now{};
    window.SetClockForTests([&now] { return now += std::chrono::milliseconds(10); });
    SessionEndWatch watch;
    watch.window = &window;
    watch.due = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    sessionEndWatch = &watch;
    HWND main = window.Handle();
    SetWindowSubclass(main, WatchSessionEnd, 0, 0);
    SetWindowTextW(Control(win::kFolderEdit), Wide(folder.path()).c_str());
    Pump(10);

    std::atomic<bool> ended{false};
    DWORD_PTR answer = 0;
    std::pair<DWORD, std::wstring> storedThen;
    std::thread system([&] {
        if (WaitForSingleObject(watch.due, 60000) == WAIT_OBJECT_0 &&
            SendMessageTimeoutW(main, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 20000, &answer) != 0) {
            DWORD_PTR ignored = 0;
            SendMessageTimeoutW(main, WM_ENDSESSION, answer, 0, SMTO_NORMAL, 20000, &ignored);
            storedThen = Stored();
        }
        ended = true;
    });
    SendMessageW(Control(win::kStartButton), BM_CLICK, 0, 0);
    while (!ended) {
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        Sleep(1);
    }
    system.join();
    sessionEndWatch = nullptr;
    RemoveWindowSubclass(main, WatchSessionEnd, 0);
    CloseHandle(watch.due);

    EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE));
    EXPECT_EQ(storedThen, (std::pair<DWORD, std::wstring>{REG_SZ, kLayoutStored + L'\0'}));
    EXPECT_FALSE(window.Running());
    ASSERT_FALSE(watch.statusAtEnd.empty());
    EXPECT_EQ(window.StatusLabelText(), watch.statusAtEnd);
    const int done = std::stoi(watch.statusAtEnd.substr(std::wstring(L"Файлов:  ").size()));
    EXPECT_GE(done, 100);
    EXPECT_LT(done, 300);
    const std::set<std::string> names = folder.Names();
    EXPECT_EQ(names.size(), 300u);
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& n) { return n.rfind("veter", 0) == 0; }),
              done);
    EXPECT_TRUE(IsWindowVisible(main));
}

// ---------------------------------------------------------------- taskbar

// What the window told the taskbar: the shell's list as the window reaches
// it (CoCreateInstance), with every call noted.
struct TaskbarCalls {
    int made = 0;
    int alive = 0;  // lists not yet let go
    std::vector<std::string> calls;  // "init", "state N", "value N"
    TBPFLAG state = TBPF_NOPROGRESS;
    HWND window = nullptr;
};

class RecordingTaskbar final : public ITaskbarList3 {
public:
    explicit RecordingTaskbar(TaskbarCalls& calls) : calls_(calls) { ++calls_.alive; }
    ~RecordingTaskbar() { --calls_.alive; }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id == __uuidof(IUnknown) || id == __uuidof(ITaskbarList) ||
            id == __uuidof(ITaskbarList2) || id == __uuidof(ITaskbarList3)) {
            *object = static_cast<ITaskbarList3*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE HrInit() override {
        calls_.calls.push_back("init");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetProgressValue(HWND window, ULONGLONG done, ULONGLONG total) override {
        calls_.window = window;
        calls_.calls.push_back("value " + std::to_string(done * 100 / total));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetProgressState(HWND window, TBPFLAG state) override {
        calls_.window = window;
        calls_.state = state;
        calls_.calls.push_back("state " + std::to_string(static_cast<int>(state)));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ActivateTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetActiveAlt(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MarkFullscreenWindow(HWND, WINBOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RegisterTab(HWND, HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnregisterTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTabOrder(HWND, HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTabActive(HWND, HWND, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ThumbBarAddButtons(HWND, UINT, LPTHUMBBUTTON) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ThumbBarUpdateButtons(HWND, UINT, LPTHUMBBUTTON) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ThumbBarSetImageList(HWND, HIMAGELIST) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetOverlayIcon(HWND, HICON, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetThumbnailTooltip(HWND, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetThumbnailClip(HWND, RECT*) override { return E_NOTIMPL; }

private:
    TaskbarCalls& calls_;
    ULONG references_ = 1;
};

// Registered for the process in place of the shell's class, while it lives.
class RecordingTaskbarClass final : public IClassFactory {
public:
    explicit RecordingTaskbarClass(TaskbarCalls& calls) : calls_(calls) {
        registered_ = SUCCEEDED(CoRegisterClassObject(__uuidof(TaskbarList), this,
                                                      CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                                      &cookie_));
    }
    ~RecordingTaskbarClass() {
        if (registered_) CoRevokeClassObject(cookie_);
    }
    bool Registered() const { return registered_; }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id == __uuidof(IUnknown) || id == __uuidof(IClassFactory)) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID id, void** object) override {
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        ++calls_.made;
        auto* list = new RecordingTaskbar(calls_);
        const HRESULT result = list->QueryInterface(id, object);
        list->Release();
        return result;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    TaskbarCalls& calls_;
    DWORD cookie_ = 0;
    bool registered_ = false;
};

// The states of the calls, in order.
std::vector<int> StatesOf(const TaskbarCalls& calls) {
    std::vector<int> states;
    for (const std::string& call : calls.calls) {
        if (call.rfind("state ", 0) == 0) states.push_back(std::stoi(call.substr(6)));
    }
    return states;
}

// The button shows nothing until the shell has made it; then the bar while
// a run goes, red while its error box waits, yellow while the question
// waits, and nothing again at the end; a button made anew (Explorer
// restarted) gets the state at once.
TEST_F(WindowTest, TaskbarButtonFollowsTheRun) {
    TaskbarCalls calls;
    RecordingTaskbarClass taskbar(calls);
    ASSERT_TRUE(taskbar.Registered());
    quillow::test::TempFolder folder;
    folder.Write("ветер.mp3");
    folder.Write("Шар.mp3");
    folder.Write("Shar.mp3");
    MainWindow& window = Open();
    const UINT buttonCreated = RegisterWindowMessageW(L"TaskbarButtonCreated");
    EXPECT_EQ(calls.made, 0);  // no button announced yet
    SendMessageW(window.Handle(), buttonCreated, 0, 0);
    EXPECT_EQ(calls.made, 1);
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"init", "state 0"}));

    // A run whose error box waits a while.
    SetWindowTextW(Control(win::kFolderEdit), Wide(folder.path()).c_str());
    Pump(10);
    TBPFLAG stateAtBox = TBPF_NOPROGRESS;
    steps.push_back([&] {
        HWND box = window.FailureBoxWindow().Handle();
        if (!IsWindowVisible(box)) return false;
        stateAtBox = calls.state;
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        return true;
    });
    calls.calls.clear();
    SendMessageW(Control(win::kStartButton), BM_CLICK, 0, 0);
    Pump();
    EXPECT_EQ(calls.window, window.Handle());
    EXPECT_EQ(stateAtBox, TBPF_ERROR);
    EXPECT_EQ(StatesOf(calls), (std::vector<int>{TBPF_NORMAL, TBPF_ERROR, TBPF_NORMAL,
                                                 TBPF_NOPROGRESS}));
    EXPECT_EQ(calls.calls.front(), "value 0");
    std::vector<int> values;
    for (const std::string& call : calls.calls) {
        if (call.rfind("value ", 0) == 0) values.push_back(std::stoi(call.substr(6)));
    }
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_EQ(values.back(), 100);

    // The question waits in yellow.
    quillow::test::TempFolder tagged;
    tagged.Write("a.mp3", Id3File("Artist1", "Title1", "Artist2", "Title2"));
    ClickAt(window.TagsLabelRect());
    SetWindowTextW(Control(win::kFolderEdit), Wide(tagged.path()).c_str());
    Pump(10);
    TBPFLAG stateAtQuestion = TBPF_NOPROGRESS;
    steps.push_back([&] {
        if (!IsWindowVisible(window.Question().Handle())) return false;
        stateAtQuestion = calls.state;
        SendMessageW(window.Question().Control(win::kOkButton), BM_CLICK, 0, 0);
        return true;
    });
    calls.calls.clear();
    SendMessageW(Control(win::kStartButton), BM_CLICK, 0, 0);
    Pump();
    EXPECT_EQ(stateAtQuestion, TBPF_PAUSED);
    EXPECT_EQ(StatesOf(calls), (std::vector<int>{TBPF_NORMAL, TBPF_PAUSED, TBPF_NORMAL,
                                                 TBPF_NOPROGRESS}));
    EXPECT_EQ(tagged.Names(), (std::set<std::string>{"Artist2 - Title2.mp3"}));

    // Explorer restarted: a new button, a new list, told the state.
    calls.calls.clear();
    SendMessageW(window.Handle(), buttonCreated, 0, 0);
    EXPECT_EQ(calls.made, 2);
    EXPECT_EQ(calls.alive, 1);
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"init", "state 0"}));
    // Let go with the window, before the program ends COM.
    Close();
    EXPECT_EQ(calls.alive, 0);
}

// With the system's own list, a run goes as ever. (Wine's takes every call
// and shows nothing, and Wine never announces a button: the test does.)
TEST_F(WindowTest, RunGoesAsEverWithTheSystemsTaskbarList) {
    quillow::test::TempFolder folder;
    folder.Write("ветер.mp3");
    MainWindow& window = Open();
    SendMessageW(window.Handle(), RegisterWindowMessageW(L"TaskbarButtonCreated"), 0, 0);
    SetWindowTextW(Control(win::kFolderEdit), Wide(folder.path()).c_str());
    Pump(10);
    SendMessageW(Control(win::kStartButton), BM_CLICK, 0, 0);
    Pump();
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"veter.mp3"}));
    EXPECT_EQ(window.StatusLabelText(), L"Файлов:  1/1");
}

// ---------------------------------------------------------------- folder text

// The counter belongs to the folder it counted: another folder in the box
// hides it, the same one again (a trailing backslash, another letter case)
// shows it.
TEST_F(WindowTest, StatusLineHidesWhenTheFolderTextNamesAnotherFolder) {
    quillow::test::TempFolder folder;
    MainWindow& window = Open();
    HWND edit = Control(win::kFolderEdit);
    SetWindowTextW(edit, Wide(folder.path()).c_str());
    Pump(10);
    SendMessageW(Control(win::kStartButton), BM_CLICK, 0, 0);
    Pump();
    ASSERT_TRUE(window.StatusVisible());
    struct Case {
        std::wstring text;
        bool shows;
    };
    std::wstring upper = Wide(folder.path());
    CharUpperW(upper.data());
    const Case cases[] = {
        {Wide(folder / "other"), false},
        {Wide(folder.path()) + L"\\", true},
        {L"", false},
        {upper, true},
    };
    for (const Case& c : cases) {
        SetWindowTextW(edit, c.text.c_str());
        Pump(10);
        EXPECT_EQ(window.StatusVisible(), c.shows) << Narrow(c.text);
        EXPECT_EQ(IsWindowVisible(Control(win::kProgressGauge)) != FALSE, c.shows);
    }
}

// Opening and closing the drop-down is no leaving of the box.
TEST_F(WindowTest, DropDownOpenedAndClosedLeavesTheList) {
    Open();
    HWND box = Control(win::kExtensionBox);
    HWND edit = ExtensionEdit();
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    Type(edit, L"aac");
    for (int i = 0; i < 2; ++i) {
        SendMessageW(box, CB_SHOWDROPDOWN, TRUE, 0);
        Pump(30);
        SendMessageW(box, CB_SHOWDROPDOWN, FALSE, 0);
        Pump(30);
    }
    EXPECT_EQ(Items(), kLayoutItems);
    Close();
    EXPECT_EQ(Stored().second, kLayoutStored + L'\0');
}

TEST_F(WindowTest, FolderTextFromQuotesDropsAndTheCommandLine) {
    quillow::test::TempFolder folder;
    folder.Write("song.mp3");
    MainWindow& window = Open();
    HWND edit = Control(win::kFolderEdit);
    const std::wstring path = Wide(folder.path());
    for (const std::wstring& typed : {L"\"" + path + L"\"", path + L" ", path + L". ",
                                      L"\"" + path + L" \""}) {
        SetWindowTextW(edit, typed.c_str());
        Pump(10);
        EXPECT_EQ(TextOf(edit), path) << Narrow(typed);
        EXPECT_TRUE(IsWindowEnabled(Control(win::kStartButton)));
    }
    // A folder, or a file for its folder, dropped on the window.
    for (const std::wstring& dropped : {path, path + L"\\song.mp3"}) {
        SetWindowTextW(edit, L"");
        const std::size_t bytes = sizeof(DROPFILES) + (dropped.size() + 2) * sizeof(wchar_t);
        HGLOBAL memory = GlobalAlloc(GHND, bytes);
        auto* files = static_cast<DROPFILES*>(GlobalLock(memory));
        files->pFiles = sizeof(DROPFILES);
        files->fWide = TRUE;
        std::memcpy(reinterpret_cast<char*>(files) + sizeof(DROPFILES), dropped.c_str(),
                    dropped.size() * sizeof(wchar_t));
        GlobalUnlock(memory);
        SendMessageW(window.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
        Pump(10);
        EXPECT_EQ(TextOf(edit), path) << Narrow(dropped);
    }
}

// Other containers, by a typed extension and by a pattern: each file named
// from its own tag, keeping its own extension under the pattern.
TEST_F(WindowTest, TagRunOverTypedExtensionsAndPatterns) {
    quillow::test::TempFolder folder;
    for (const char* name : {"flac-mutagen.flac", "flac-kid3.flac", "wma-mutagen.wma"}) {
        std::filesystem::copy_file(std::string(QUILLOW_TAG_FIXTURES "/containers/") + name,
                                   quillow::test::FsPath(folder / name));
    }
    (void)OpenFromTags(folder.path());
    HWND edit = ExtensionEdit();
    // The pattern takes both flac files in one run, and wma needs a run of its own. "fl*" is three
    // characters, so it fits the limit of the extension box.
    for (const wchar_t* typed : {L"fl*", L"wma"}) {
        SetFocus(edit);
        SendMessageW(edit, EM_SETSEL, 0, -1);
        Type(edit, typed);
        // The typed pattern must stand as typed, neither completed to a list item nor cut.
        EXPECT_EQ(TextOf(Control(win::kExtensionBox)), typed);
        SendMessageW(Control(win::kStartButton), BM_CLICK, 0, 0);
        Pump();
    }
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"Ветер - Песня.flac", "Кино - Ночь.flac",
                                                      "Ветер - Песня.wma"}));
}

// "flac" typed in full, then every audio file chosen from the list: the
// files that come with an album stay as they are; a name from tags keeps
// each file's own extension.
TEST_F(WindowTest, FlacTypedAndEveryAudioFile) {
    quillow::test::TempFolder folder;
    const std::string fixtures = QUILLOW_TAG_FIXTURES "/containers/";
    std::filesystem::copy_file(fixtures + "flac-mutagen.flac",
                               quillow::test::FsPath(folder / "песня.flac"));
    std::filesystem::copy_file(fixtures + "flac-named.mp3",
                               quillow::test::FsPath(folder / "ветер.mp3"));
    std::filesystem::copy_file(fixtures + "opus-mutagen.opus",
                               quillow::test::FsPath(folder / "гроза.opus"));
    folder.Write("обложка.jpg", "\xFF\xD8\xFF\xE0JFIF");
    folder.Write("альбом.m3u", "#EXTM3U\r\nветер.mp3\r\n");
    folder.Write("альбом.cue", "FILE \"ветер.mp3\" WAVE\r\n");
    MainWindow& window = OpenFromTags(folder.path());
    HWND edit = ExtensionEdit();
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    Type(edit, L"FLAC");
    EXPECT_EQ(TextOf(Control(win::kExtensionBox)), L"flac");  // completed to the item
    SendMessageW(Control(win::kStartButton), BM_CLICK, 0, 0);
    Pump();
    EXPECT_EQ(window.StatusLabelText(), L"Файлов:  1/1");

    HWND box = Control(win::kExtensionBox);
    SendMessageW(box, CB_SETCURSEL, SendMessageW(box, CB_GETCOUNT, 0, 0) - 1, 0);
    EXPECT_EQ(TextOf(box), L"все аудиофайлы");
    SendMessageW(Control(win::kStartButton), BM_CLICK, 0, 0);
    Pump();
    EXPECT_EQ(window.StatusLabelText(), L"Файлов:  3/3");
    EXPECT_EQ(folder.Names(),
              (std::set<std::string>{"Ветер - Песня.flac", "Ветер - Песня.mp3",
                                     "Ёлка - Гроза.opus", "альбом.cue", "альбом.m3u",
                                     "обложка.jpg"}));
    EXPECT_EQ(Items(), kLayoutItems);
}

// ---------------------------------------------------------------- dots per inch

TEST_F(WindowTest, LayoutScalesWithTheDotsPerInch) {
    MainWindow& window = Open();
    for (UINT dpi : {120u, 144u, 192u, 96u}) {
        RECT frame;
        GetWindowRect(window.Handle(), &frame);
        // Windows would suggest a rectangle already scaled; here the window's present frame is
        // passed, so the right client size has to come from the window's own layout.
        SendMessageW(window.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&frame));
        Pump(10);
        RECT client;
        GetClientRect(window.Handle(), &client);
        EXPECT_EQ(client.right, win::Scale(413, dpi)) << dpi;
        EXPECT_EQ(client.bottom, win::Scale(292, dpi)) << dpi;
        RECT start;
        GetWindowRect(Control(win::kStartButton), &start);
        // The button's place comes in screen coordinates; as two points, its corners, it is turned
        // into the client coordinates the layout uses. At 192 the left edge of 133 is then
        // expected at 266.
        MapWindowPoints(nullptr, window.Handle(), reinterpret_cast<POINT*>(&start), 2);
        EXPECT_EQ(start.left, win::Scale(133, dpi)) << dpi;
        EXPECT_EQ(start.right - start.left, win::Scale(260, dpi)) << dpi;
    }
}

// Every fixed text fits its place (or the free space right of it, up to the
// next control or the window's edge) at each of the usual scalings.
TEST(WindowTextTest, TextsFitAtEveryScaling) {
    using quillow::frontend::ControlKind;
    HDC dc = CreateCompatibleDC(nullptr);
    for (const quillow::frontend::WindowLayout* layout :
         {&quillow::frontend::MainWindowLayout(), &quillow::frontend::QuestionLayout(),
          &quillow::frontend::FailureBoxLayout(), &quillow::frontend::ReportLayout()}) {
        for (UINT dpi : {96u, 120u, 144u, 192u}) {
            for (const quillow::frontend::Control& control : layout->controls) {
                if (control.text.empty() || control.place.width == 0 || control.wraps ||
                    control.kind == ControlKind::FolderEdit) {
                    continue;
                }
                HFONT font = win::MakeFont(control.font, dpi);
                HGDIOBJ old = SelectObject(dc, font);
                std::wstring text = Wide(control.text);
                // The radio mark stands left of a caption.
                const int lead = control.kind == ControlKind::Radio ||
                                         control.kind == ControlKind::CheckBox
                                     ? win::Scale(quillow::frontend::kRadioMarkSize + 4, dpi)
                                     : 0;
                // Labels on the panel end at its edge, the others at the window's
                // edge; buttons and radio buttons within their own place.
                int limit = layout == &quillow::frontend::QuestionLayout()
                                ? win::TagVersionDialog::ClientWidth(dpi)
                                : win::Scale(layout->clientWidth, dpi);
                if (layout == &quillow::frontend::MainWindowLayout() && control.place.x < 112) {
                    limit = win::Scale(112, dpi);
                }
                if (control.kind == ControlKind::Button || control.kind == ControlKind::Radio) {
                    limit = win::Scale(control.place.x + control.place.width, dpi);
                }
                std::size_t begin = 0;
                while (begin <= text.size()) {
                    std::size_t end = text.find(L'\n', begin);
                    if (end == std::wstring::npos) {
                        end = text.size();
                    }
                    const std::wstring line = text.substr(begin, end - begin);
                    SIZE size{};
                    GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &size);
                    EXPECT_LE(win::Scale(control.place.x, dpi) + lead + size.cx, limit)
                        << control.name << " at " << dpi << " dpi: " << Narrow(line);
                    begin = end + 1;
                }
                SelectObject(dc, old);
                DeleteObject(font);
            }
        }
    }
    DeleteDC(dc);
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before the first window. Otherwise Windows could scale the windows itself, and
    // the sizes measured here would not be true pixels.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    // The folder browser is a shell dialog and needs COM in a single-threaded apartment on the
    // thread that opens it, which is this one.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_STANDARD_CLASSES;
    InitCommonControlsEx(&controls);
    ::testing::InitGoogleTest(&argc, argv);
    // The result is kept so that COM can be closed after the last test and the count of failures
    // still becomes the exit code.
    const int status = RUN_ALL_TESTS();
    CoUninitialize();
    return status;
}
