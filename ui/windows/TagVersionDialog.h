#pragma once
// The modal question which tag version names a file, reused for every question.
#include <windows.h>

#include <string>

#include "LayoutWindow.h"
#include "frontend/Layout.h"
#include "frontend/WindowRules.h"

namespace quillow::win {

enum QuestionControlId : int {
    kVersion1Choice = 201,
    kVersion2Choice,
    kOkButton,
    kApplyToAllChoice,
};

class TagVersionDialog final : public LayoutWindow {
public:
    explicit TagVersionDialog(HWND owner);

    bool Create(HINSTANCE instance);  // hidden
    // Shows the texts, version 2 chosen, and waits until the dialog closes:
    // 1 when version 1 is chosen then, otherwise 2.
    int Ask(const frontend::QuestionTexts& texts);

    // The client width at `dpi`: the layout's, or wider where the system's
    // font makes the fixed lines wider than the layout measured them.
    static int ClientWidth(UINT dpi);

    HWND Control(QuestionControlId id) const { return GetDlgItem(Handle(), id); }
    bool Version1Selected() const { return Checked(frontend::Role::Version1Choice); }
    // Whether "apply to all files" is checked (unchecked at every opening).
    bool AppliesToAll() const { return Checked(frontend::Role::ApplyToAllChoice); }

private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    int ClientWidthAt(UINT dpi) const override { return ClientWidth(dpi); }
    void Command(int id, int code) override;

    HWND owner_;
    bool placed_ = false;
};

}  // namespace quillow::win
