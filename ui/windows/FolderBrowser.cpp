/*
 * Opens the shell's folder dialog and hands back the folder chosen in it. BrowseForFolder keeps a
 * BrowseState on its stack and passes its address through the dialog's data parameter; the
 * callback uses it while SHBrowseForFolderW runs, to set the dialog up and to write each
 * highlighted disk folder back to the caller's string.
 */
#include "FolderBrowser.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <iterator>

#include "LayoutWindow.h"
#include "WinText.h"
#include "frontend/WindowRules.h"
#include "platform/FileSystem.h"

namespace quillow::win {

namespace {

struct BrowseState {
    std::wstring title;
    std::wstring preselect;
    // The caller's own string, not a copy, so it keeps the last highlighted folder even when the
    // dialog is cancelled.
    std::wstring* lastHighlighted;
};

int CALLBACK BrowseCallback(HWND dialog, UINT message, LPARAM lParam, LPARAM data) {
    auto* state = reinterpret_cast<BrowseState*>(data);
    if (message == BFFM_INITIALIZED) {
        // Centred on the screen, the title in the status line at first.
        CentreOn(dialog, WorkAreaOf(dialog));
        SendMessageW(dialog, BFFM_SETSTATUSTEXTW, 0,
                     reinterpret_cast<LPARAM>(state->title.c_str()));
        if (!state->preselect.empty()) {
            // TRUE says that lParam is a path string; FALSE would announce an item list.
            SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE,
                         reinterpret_cast<LPARAM>(state->preselect.c_str()));
        }
    } else if (message == BFFM_SELCHANGED) {
        wchar_t path[MAX_PATH * 4] = {};
        const bool onDisk =
            SHGetPathFromIDListEx(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), path,
                                  static_cast<DWORD>(std::size(path)), GPFIDL_DEFAULT) != FALSE;
        SendMessageW(dialog, BFFM_ENABLEOK, 0, onDisk ? TRUE : FALSE);
        if (onDisk) {
            *state->lastHighlighted = path;
            // Long paths are shortened with an ellipsis to fit the status line.
            wchar_t shown[64] = {};
            // The limit counts the terminating null, so at most 63 characters are shown.
            PathCompactPathExW(shown, path, static_cast<UINT>(std::size(shown)), 0);
            SendMessageW(dialog, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(shown));
        } else {
            SendMessageW(dialog, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(L""));
        }
    }
    return 0;
}

}  // namespace

std::optional<std::wstring> BrowseForFolder(HWND owner, std::wstring& lastHighlighted) {
    BrowseState state{Wide(frontend::kBrowseTitle), {}, &lastHighlighted};
    if (!lastHighlighted.empty() && platform::IsDirectory(Narrow(lastHighlighted))) {
        // A copy, because the callback overwrites lastHighlighted as the highlight moves.
        state.preselect = lastHighlighted;
    }
    PIDLIST_ABSOLUTE root = nullptr;
    SHGetSpecialFolderLocation(owner, CSIDL_DRIVES, &root);
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.pidlRoot = root;
    info.lpszTitle = state.title.c_str();
    // BFFM_SETSTATUSTEXTW has a line to write to only with BIF_STATUSTEXT.
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
    info.lpfn = BrowseCallback;
    info.lParam = reinterpret_cast<LPARAM>(&state);
    std::optional<std::wstring> chosen;
    if (PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&info)) {
        wchar_t path[MAX_PATH * 4] = {};
        if (SHGetPathFromIDListEx(item, path, static_cast<DWORD>(std::size(path)),
                                  GPFIDL_DEFAULT)) {
            chosen = path;
        }
        // Both item lists belong to this function, which frees them; a null root is allowed here.
        CoTaskMemFree(item);
    }
    CoTaskMemFree(root);
    return chosen;
}

}  // namespace quillow::win
