/*
 * Mirrors a state and a percentage on the window's taskbar button through ITaskbarList3. Attach
 * names the window, and HandleMessage obtains the interface once the shell announces the button.
 * Show and SetPercent store their values even without an interface, so Apply can replay them when
 * a button appears, or appears again after Explorer restarts.
 */
#include "TaskbarProgress.h"

#include "frontend/WindowRules.h"

namespace quillow::win {

namespace {

TBPFLAG FlagOf(TaskbarProgress::State state) {
    switch (state) {
        case TaskbarProgress::State::Running:
            return TBPF_NORMAL;
        case TaskbarProgress::State::Error:
            return TBPF_ERROR;
        case TaskbarProgress::State::Waiting:
            return TBPF_PAUSED;
        case TaskbarProgress::State::None:
            break;
    }
    return TBPF_NOPROGRESS;
}

}  // namespace

TaskbarProgress::TaskbarProgress() : buttonCreated_(RegisterWindowMessageW(L"TaskbarButtonCreated")) {}

TaskbarProgress::~TaskbarProgress() { Detach(); }

void TaskbarProgress::Detach() {
    if (list_ != nullptr) {
        list_->Release();
        list_ = nullptr;
    }
    window_ = nullptr;
}

void TaskbarProgress::Attach(HWND window) {
    window_ = window;
    if (buttonCreated_ != 0) {
        // Lets the shell's message through to a process running elevated, where Windows would
        // otherwise block it as coming from a lower integrity level.
        ChangeWindowMessageFilterEx(window, buttonCreated_, MSGFLT_ALLOW, nullptr);
    }
}

bool TaskbarProgress::HandleMessage(UINT message) {
    // A failed registration leaves the number 0, which is also WM_NULL, so 0 must not match.
    if (message != buttonCreated_ || buttonCreated_ == 0) {
        return false;
    }
    // A new button: the old interface (if any) spoke to the shell that went.
    if (list_ != nullptr) {
        list_->Release();
        list_ = nullptr;
    }
    if (window_ == nullptr) {
        return true;
    }
    ITaskbarList3* list = nullptr;
    if (SUCCEEDED(CoCreateInstance(__uuidof(TaskbarList), nullptr, CLSCTX_INPROC_SERVER,
                                   __uuidof(ITaskbarList3), reinterpret_cast<void**>(&list)))) {
        // HrInit has to succeed before the interface's other methods are used; otherwise `list_`
        // stays null and Apply does nothing.
        if (SUCCEEDED(list->HrInit())) {
            list_ = list;
        } else {
            list->Release();
        }
    }
    Apply();
    return true;
}

void TaskbarProgress::Show(State state) {
    if (state == state_) {
        return;
    }
    state_ = state;
    Apply();
}

void TaskbarProgress::SetPercent(int percent) {
    percent = frontend::ClampPercent(percent);
    if (percent == percent_) {
        return;
    }
    percent_ = percent;
    // In state None the value is just stored, as sending it would make progress appear; the next
    // Show with another state sends it through Apply.
    if (list_ != nullptr && state_ != State::None) {
        list_->SetProgressValue(window_, static_cast<ULONGLONG>(percent_), 100);
    }
}

void TaskbarProgress::Apply() {
    if (list_ == nullptr) {
        return;
    }
    // The value first: setting it turns a button without progress to the
    // normal state, which the state's own call then replaces.
    if (state_ != State::None) {
        list_->SetProgressValue(window_, static_cast<ULONGLONG>(percent_), 100);
    }
    list_->SetProgressState(window_, FlagOf(state_));
}

}  // namespace quillow::win
