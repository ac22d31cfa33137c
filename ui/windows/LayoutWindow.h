#pragma once
// The base of every window of the program: a window built from a layout
// table. It registers the window's class once, reaches the object from its
// handle from WM_NCCREATE on and hands each message to a member; it makes
// the radio buttons, check boxes and flat push buttons of the table (a
// derived window makes the kinds of its own) with the table's Tab order and
// accelerators, keeps the fonts and the scene (everything that does not
// change: panels, pictures, lines, labels) for the window's dots per inch,
// follows the keyboard rules of a radio pair and a push button, centres
// the window, and runs it as a modal dialog.
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "frontend/Layout.h"

namespace quillow::win {

// The child window id of a role; 0 for a role that is no window of its own.
using IdOfRole = int (*)(frontend::Role);

class LayoutWindow {
public:
    LayoutWindow(const frontend::WindowLayout& layout, IdOfRole idOf);
    virtual ~LayoutWindow();
    LayoutWindow(const LayoutWindow&) = delete;
    LayoutWindow& operator=(const LayoutWindow&) = delete;

    HWND Handle() const { return hwnd_; }
    UINT Dpi() const { return dpi_; }
    // The child window of a role; null for a role without one.
    HWND Child(frontend::Role role) const;

    // Keyboard messages of a message loop that are for this window or its
    // children: Alt and an accelerator's letter, then Tab, the arrows,
    // Space and Enter as in a dialog. True when the message was handled.
    bool PreTranslateMessage(MSG& message);

    // Whether a radio button or a check box is checked.
    bool Checked(frontend::Role role) const;
    // The text of a label or a caption: the layout's until the window sets one.
    const std::wstring& TextOf(frontend::Role role) const;
    // The tooltip that shows a single line cut at the window's edge whole;
    // null while no line is cut.
    HWND Tooltip() const { return tooltip_; }
    // Client pixels of a role's place at the window's dpi.
    RECT PlaceOf(frontend::Role role) const;

protected:
    // Creates the window, hidden, and its controls at its dpi. `owner` is
    // disabled while the window runs modally.
    bool CreateFrame(HINSTANCE instance, const wchar_t* className, DWORD style, DWORD exStyle,
                     HWND owner);
    // Destroys the window now, its derived part still there to hear it
    // (the base destroys it otherwise, its messages then going nowhere).
    void Destroy();

    // Every message of the window. A derived window handles its own and
    // passes the rest on; what the base does not handle goes to DefWindowProcW.
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // A child of a kind the base does not make (it makes radio buttons,
    // check boxes and push buttons); null for none.
    virtual HWND CreateChild(const frontend::Control& control, int id, DWORD style);
    // Puts a child at its place (client pixels), its font already set.
    virtual void PlaceChild(const frontend::Control& control, HWND child, const RECT& place);
    // The client width at `dpi`: the layout's, scaled.
    virtual int ClientWidthAt(UINT dpi) const;
    // After the fonts, places and scene of a new dpi are made.
    virtual void DpiApplied() {}
    // What changes over the scene, drawn off screen with it.
    virtual void PaintOver(HDC dc) { (void)dc; }
    // A child's command, after the base has selected a radio button or
    // toggled a check box. A push button pressed by its accelerator comes
    // here as BN_CLICKED too.
    virtual void Command(int id, int code) {
        (void)id;
        (void)code;
    }
    // A radio button became selected or a check box changed, by the mouse,
    // the keyboard, an accelerator or SetChecked.
    virtual void Changed(frontend::Role role) { (void)role; }

    const frontend::WindowLayout& Layout() const { return layout_; }
    HFONT FontOf(frontend::Role role) const;
    HWND Owner() const { return owner_; }

    // A radio button selected clears the other button of its pair (which
    // stops being a tab stop); a check box takes the value.
    void SetChecked(frontend::Role role, bool checked);
    // A label's or a caption's new text; the scene shows it once repainted
    // (RepaintScene), a child at once.
    void SetText(frontend::Role role, std::wstring text);
    // The scene drawn anew (after new texts, or Alt showing the
    // accelerators) and shown.
    void RepaintScene();

    // The window's frame centred on its monitor's work area, or on `other`.
    void CentreOnScreen();
    void CentreOver(HWND other);

    // Shows the window modally, the focus on `focus`: the owner takes no
    // input until EndModal. A WM_QUIT meanwhile ends it and is posted again.
    void RunModal(HWND focus);
    void EndModal() { modal_ = false; }
    bool Modal() const { return modal_; }

private:
    static LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);
    void CreateControls(HINSTANCE instance);
    void ApplyDpi(UINT dpi);
    void PaintScene();
    void SyncTooltips();
    void Paint();
    bool DrawItem(const DRAWITEMSTRUCT& item);
    void DrawChoice(const DRAWITEMSTRUCT& item, const frontend::Control& control, bool focused);
    void ClickAt(POINT at);
    void ChildCommand(int id, int code);
    bool Accelerate(const MSG& message);
    const frontend::Control* ControlOfId(int id) const;
    const frontend::Control* PartnerOf(const frontend::Control& radio) const;

    const frontend::WindowLayout& layout_;
    IdOfRole idOf_;
    HWND hwnd_ = nullptr;
    HWND owner_ = nullptr;
    DWORD style_ = 0;
    DWORD exStyle_ = 0;
    UINT dpi_ = 96;
    std::map<frontend::Role, HFONT> fonts_;
    std::map<frontend::Role, std::wstring> texts_;
    std::map<frontend::Role, bool> checked_;
    // The hidden static texts that name the boxes, by the box's role.
    std::map<frontend::Role, HWND> captions_;
    HBITMAP scene_ = nullptr;
    HBITMAP tile_ = nullptr;
    HICON icon_ = nullptr;
    struct CutLine {
        RECT place;
        std::wstring text;
    };
    std::vector<CutLine> cutLines_;  // single lines that end in an ellipsis, as painted last
    HWND tooltip_ = nullptr;
    UINT tools_ = 0;
    bool modal_ = false;
};

// Enter presses a focused push button as Space does.
void FollowButtonKeys(HWND button);
// DT_HIDEPREFIX while the window hides its accelerators (the platform shows
// them once Alt is pressed), else 0.
UINT PrefixFormat(HWND window);
// Moves `window` so that its frame is centred on `area` (screen pixels).
void CentreOn(HWND window, const RECT& area);
// The work area of the monitor that holds `window`.
RECT WorkAreaOf(HWND window);

}  // namespace quillow::win
