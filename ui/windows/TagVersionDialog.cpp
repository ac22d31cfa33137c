#include "TagVersionDialog.h"

#include <algorithm>

#include "Painting.h"
#include "WinText.h"

namespace quillow::win {

using frontend::ControlKind;
using frontend::Role;

namespace {

constexpr wchar_t kDialogClass[] = L"QuillowTagVersionDialog";
// Used both to create the window and to work out its frame, so the two agree. WS_CLIPCHILDREN
// keeps the copying of the scene in WM_PAINT from painting over the buttons.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;

// Zero marks a role that is only painted into the scene and has no child window; Create and
// ApplyDpi skip those.
int IdOf(Role role) {
    switch (role) {
        case Role::Version1Choice:
            return kVersion1Choice;
        case Role::Version2Choice:
            return kVersion2Choice;
        case Role::OkButton:
            return kOkButton;
        case Role::ApplyToAllChoice:
            return kApplyToAllChoice;
        default:
            return 0;
    }
}

}  // namespace

TagVersionDialog::TagVersionDialog(HWND owner)
    : LayoutWindow(frontend::QuestionLayout(), IdOf), owner_(owner) {}

bool TagVersionDialog::Create(HINSTANCE instance) {
    return CreateFrame(instance, kDialogClass, kStyle, WS_EX_DLGMODALFRAME, owner_);
}

int TagVersionDialog::ClientWidth(UINT dpi) {
    const frontend::WindowLayout& layout = frontend::QuestionLayout();
    int width = Scale(layout.clientWidth, dpi);
    HDC dc = CreateCompatibleDC(nullptr);
    for (const frontend::Control& control : layout.controls) {
        if (control.kind != ControlKind::Label || control.place.width == 0) {
            continue;
        }
        HFONT font = MakeFont(control.font, dpi);
        HGDIOBJ old = SelectObject(dc, font);
        RECT used{0, 0, 0, 0};
        const std::wstring text = Wide(control.text);
        DrawTextW(dc, text.c_str(), -1, &used, DT_LEFT | DT_TOP | DT_NOPREFIX | DT_CALCRECT);
        SelectObject(dc, old);
        DeleteObject(font);
        // The same margin right of the text as left of it.
        width = std::max(width, Scale(2 * control.place.x, dpi) + static_cast<int>(used.right));
    }
    DeleteDC(dc);
    return width;
}

int TagVersionDialog::Ask(const frontend::QuestionTexts& texts) {
    SetText(Role::FileNameLabel, Wide(texts.fileName));
    SetText(Role::Artist1Label, Wide(texts.artist1));
    SetText(Role::Title1Label, Wide(texts.title1));
    SetText(Role::Artist2Label, Wide(texts.artist2));
    SetText(Role::Title2Label, Wide(texts.title2));
    // Which tags the question is between.
    SetText(Role::IntroLabel, Wide(texts.intro));
    SetText(Role::Version1Choice, Wide(texts.choice1));
    SetText(Role::Version2Choice, Wide(texts.choice2));
    RepaintScene();
    // Every question starts with version 2 chosen, for this file alone.
    SetChecked(Role::Version2Choice, true);
    SetChecked(Role::ApplyToAllChoice, false);
    if (!placed_) {
        // Centred over the main window the first time; later where the user left it.
        placed_ = true;
        CentreOver(Owner());
    }
    RunModal(Control(kVersion2Choice));
    return frontend::QuestionAnswer(Version1Selected());
}

void TagVersionDialog::Command(int id, int code) {
    if (id == kOkButton && code == BN_CLICKED) {
        EndModal();
    }
    // Enter and Escape (IDOK, IDCANCEL) do not close the dialog.
}

LRESULT TagVersionDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        // Close box, system menu, Alt+F4: the selection answers all the same.
        EndModal();
        return 0;
    }
    return LayoutWindow::HandleMessage(message, wParam, lParam);
}

}  // namespace quillow::win
