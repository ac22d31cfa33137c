#pragma once
// The modal question which tag version names a file, reused for every question.
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "frontend/Layout.h"
#include "frontend/WindowRules.h"

namespace quillow::win {

enum QuestionControlId : int {
    kVersion1Choice = 201,
    kVersion2Choice,
    kOkButton,
    kApplyToAllChoice,
};

class TagVersionDialog {
public:
    // `tile` is the main window's background picture, which outlives the dialog.
    TagVersionDialog(HWND owner, HBITMAP tile);
    ~TagVersionDialog();
    TagVersionDialog(const TagVersionDialog&) = delete;
    TagVersionDialog& operator=(const TagVersionDialog&) = delete;

    bool Create(HINSTANCE instance);  // hidden
    // Shows the texts, version 2 chosen, and waits until the dialog closes:
    // 1 when version 1 is chosen then, otherwise 2.
    int Ask(const frontend::QuestionTexts& texts);

    // The client width at `dpi`: the layout's, or wider where the system's
    // font makes the fixed lines wider than the layout measured them.
    static int ClientWidth(UINT dpi);

    // Keyboard messages of the question's loop: Alt+1 and Alt+2, then Tab,
    // the arrows and Space as in a dialog. True when it was handled.
    bool PreTranslateMessage(MSG& message);

    HWND Handle() const { return hwnd_; }
    HWND Control(QuestionControlId id) const { return GetDlgItem(hwnd_, id); }
    bool Version1Selected() const { return version1Selected_; }
    // Whether "apply to all files" is checked (unchecked at every opening).
    bool AppliesToAll() const { return appliesToAll_; }
    // The line a label shows, by its role.
    std::wstring LineText(frontend::Role role) const;
    // The tooltip that shows a line cut at the dialog's edge whole.
    HWND Tooltip() const { return tooltip_; }

private:
    static LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void ApplyDpi(UINT dpi);
    void PaintScene();
    // One tool of the tooltip for each line in cutLines_.
    void SyncTooltips();
    void Select(bool version1);
    void CheckApplyToAll(bool checked);
    void DrawCheckBox(const DRAWITEMSTRUCT& item, bool focused);
    bool Accelerate(wchar_t character);

    HWND owner_;
    HBITMAP tile_;
    HWND hwnd_ = nullptr;
    UINT dpi_ = 96;
    std::map<frontend::Role, HFONT> fonts_;
    std::map<frontend::Role, std::wstring> lines_;
    HBITMAP scene_ = nullptr;
    struct CutLine {
        RECT place;
        std::wstring text;
    };
    std::vector<CutLine> cutLines_;  // lines that end in an ellipsis, as painted last
    HWND tooltip_ = nullptr;
    UINT tools_ = 0;
    bool version1Selected_ = false;
    bool appliesToAll_ = false;
    bool open_ = false;
    bool placed_ = false;
};

}  // namespace quillow::win
