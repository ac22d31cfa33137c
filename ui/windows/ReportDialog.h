#pragma once
// «Итоги», the one report at the end of a run: the totals and the files
// not renamed by cause, in a list the keyboard scrolls and copies from.
// OK, Enter, Esc and closing it close it.
#include <windows.h>

#include "LayoutWindow.h"
#include "frontend/RunReport.h"

namespace quillow::win {

enum ReportControlId : int {
    kReportDetails = 401,
    kReportOkButton,
};

class ReportDialog final : public LayoutWindow {
public:
    explicit ReportDialog(HWND owner);
    bool Create(HINSTANCE instance);  // hidden
    // Shows the report, centred over the owner, and waits until it closes.
    void Show(const frontend::ReportTexts& texts);

    HWND Control(ReportControlId id) const { return GetDlgItem(Handle(), id); }

private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Command(int id, int code) override;

    HWND owner_;
};

}  // namespace quillow::win
