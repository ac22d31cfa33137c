/*
 * Runs one reusable modal box that tells of a failed file and returns two answers: whether to hide
 * the rest, and whether to stop. Ask fills in the texts, resets the previous answers and blocks in
 * RunModal; Command and HandleMessage end that wait through EndModal, after which Ask reads the
 * check box and stop_.
 */
#include "FailureBox.h"

#include "WinText.h"

namespace quillow::win {

using frontend::Role;

namespace {

constexpr wchar_t kBoxClass[] = L"QuillowFailureBox";
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;

int IdOf(Role role) {
    switch (role) {
        case Role::HideRestChoice:
            return kHideRestChoice;
        case Role::OkButton:
            return kFailureOkButton;
        case Role::StopButton:
            return kFailureStopButton;
        default:
            return 0;
    }
}

}  // namespace

FailureBox::FailureBox(HWND owner)
    : LayoutWindow(frontend::FailureBoxLayout(), IdOf), owner_(owner) {}

bool FailureBox::Create(HINSTANCE instance) {
    return CreateFrame(instance, kBoxClass, kStyle, WS_EX_DLGMODALFRAME, owner_);
}

frontend::WindowRunView::FailureAnswer FailureBox::Ask(const frontend::ErrorBoxTexts& box) {
    SetWindowTextW(Handle(), Wide(box.caption).c_str());
    SetText(Role::FailureText, Wide(box.text));
    RepaintScene();
    SetChecked(Role::HideRestChoice, false);
    // Only the stop button sets this flag, so without the reset one stop would carry over to later
    // files.
    stop_ = false;
    // Where a message box of the owner would stand, and with its sound.
    CentreOver(Owner());
    MessageBeep(MB_ICONHAND);
    RunModal(Control(kFailureOkButton));
    // The check box is read however the box was closed, so a tick counts with Esc or the stop
    // button too.
    return {Checked(Role::HideRestChoice), stop_};
}

void FailureBox::Command(int id, int code) {
    switch (id) {
        case kFailureStopButton:
            if (code == BN_CLICKED) {
                stop_ = true;
                EndModal();
            }
            break;
        case kFailureOkButton:
            if (code == BN_CLICKED) {
                EndModal();
            }
            break;
        case IDOK:
        case IDCANCEL:
            // Enter on the check box, and Esc: OK.
            EndModal();
            break;
        default:
            break;
    }
}

LRESULT FailureBox::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Default handling of WM_CLOSE destroys the window, which the next Ask still needs; returning
    // 0 only ends the wait.
    if (message == WM_CLOSE) {
        // Close box, system menu, Alt+F4: OK.
        EndModal();
        return 0;
    }
    return LayoutWindow::HandleMessage(message, wParam, lParam);
}

}  // namespace quillow::win
