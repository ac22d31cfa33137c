#pragma once
// A run's progress on the window's taskbar button (ITaskbarList3): the bar
// while the run goes, red while an error box waits, yellow while the
// question waits, nothing between runs. The shell takes the calls once it
// has made the button, which it says with the message TaskbarButtonCreated
// (again after Explorer restarts); until then the state is only kept.
#include <windows.h>

#include <shobjidl.h>

namespace quillow::win {

class TaskbarProgress {
public:
    enum class State { None, Running, Error, Waiting };

    TaskbarProgress();
    ~TaskbarProgress();
    TaskbarProgress(const TaskbarProgress&) = delete;
    TaskbarProgress& operator=(const TaskbarProgress&) = delete;

    // The window whose button it is; the shell's message reaches it also
    // when the program runs with higher rights than Explorer.
    void Attach(HWND window);
    // When the window goes: the shell's list is let go while COM is still
    // there for it.
    void Detach();
    // True for the shell's message: the button is there (anew), and the
    // state is shown on it.
    bool HandleMessage(UINT message);

    State Current() const { return state_; }
    void Show(State state);
    // The run's percent; only a change reaches the shell.
    void SetPercent(int percent);

    // A state for as long as the object lives (a box that waits), the
    // earlier one shown again after it.
    class Scoped {
    public:
        Scoped(TaskbarProgress& progress, State state)
            : progress_(progress), before_(progress.Current()) {
            progress_.Show(state);
        }
        ~Scoped() { progress_.Show(before_); }
        Scoped(const Scoped&) = delete;
        Scoped& operator=(const Scoped&) = delete;

    private:
        TaskbarProgress& progress_;
        State before_;
    };

private:
    void Apply();

    HWND window_ = nullptr;
    UINT buttonCreated_ = 0;
    ITaskbarList3* list_ = nullptr;
    State state_ = State::None;
    int percent_ = 0;
};

}  // namespace quillow::win
