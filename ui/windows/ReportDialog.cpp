/*
 * Fills a modal window with the texts of a report, then blocks in Show until a button, a key or
 * the close box calls EndModal. Create comes before Show, which looks up the OK button among the
 * window's children.
 */
#include "ReportDialog.h"

#include "WinText.h"

namespace quillow::win {

using frontend::Role;

namespace {

constexpr wchar_t kReportClass[] = L"QuillowReportDialog";
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;

int IdOf(Role role) {
    switch (role) {
        case Role::DetailsList:
            return kReportDetails;
        case Role::OkButton:
            return kReportOkButton;
        default:
            return 0;
    }
}

}  // namespace

ReportDialog::ReportDialog(HWND owner)
    : LayoutWindow(frontend::ReportLayout(), IdOf), owner_(owner) {}

bool ReportDialog::Create(HINSTANCE instance) {
    return CreateFrame(instance, kReportClass, kStyle, WS_EX_DLGMODALFRAME, owner_);
}

void ReportDialog::Show(const frontend::ReportTexts& texts) {
    SetText(Role::TotalsLabel, Wide(texts.totals));
    SetText(Role::DetailsHeading, Wide(texts.heading));
    SetText(Role::DetailsList, Wide(texts.details));
    RepaintScene();
    CentreOver(Owner());
    RunModal(Control(kReportOkButton));
}

void ReportDialog::Command(int id, int code) {
    // IDOK and IDCANCEL close the report whatever their code, while the button's own identifier
    // needs BN_CLICKED, so its other notifications leave it open.
    if ((id == kReportOkButton && code == BN_CLICKED) || id == IDOK || id == IDCANCEL) {
        EndModal();
    }
}

LRESULT ReportDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Returning here keeps WM_CLOSE from the default handling, which in Windows destroys the
    // window.
    if (message == WM_CLOSE) {
        EndModal();
        return 0;
    }
    return LayoutWindow::HandleMessage(message, wParam, lParam);
}

}  // namespace quillow::win
