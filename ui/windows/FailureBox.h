#pragma once
// The box for a file that kept its name: the error box's texts under the
// error sign, «Не показывать для остальных файлов» (unchecked at every
// opening), OK and «Остановить». Enter, Esc and closing it mean OK, as a
// message box's do. Reused for every file.
#include <windows.h>

#include "LayoutWindow.h"
#include "frontend/OutcomeText.h"
#include "frontend/WindowRunView.h"

namespace quillow::win {

enum FailureBoxControlId : int {
    kHideRestChoice = 301,
    kFailureOkButton,
    kFailureStopButton,
};

class FailureBox final : public LayoutWindow {
public:
    explicit FailureBox(HWND owner);
    bool Create(HINSTANCE instance);  // hidden
    // Shows the texts, centred over the owner, and waits until the box closes.
    frontend::WindowRunView::FailureAnswer Ask(const frontend::ErrorBoxTexts& box);

    HWND Control(FailureBoxControlId id) const { return GetDlgItem(Handle(), id); }

private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Command(int id, int code) override;

    HWND owner_;
    bool stop_ = false;
};

}  // namespace quillow::win
