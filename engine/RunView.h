#pragma once
// What a run shows and asks: provided by the main window and the tag
// version dialog, or by any other front end.
#include <string>

#include "engine/NameRefusal.h"

namespace quillow {

class RunView {
public:
    virtual ~RunView() = default;
    virtual void SetStatusText(const std::string& text) = 0;
    // Values below 0 show as 0, above 100 as 100.
    virtual void SetProgress(int percent) = 0;
    virtual void SetStatusVisible(bool visible) = 0;
    // Modal; returns when the user has dismissed it.
    virtual void ShowError(const std::string& text, const std::string& caption) = 0;
    // A new name that was not attempted. By default the error box of a
    // failed rename; a front end may tell the reason instead.
    virtual void RefuseName(const std::string& fileName, NameRefusal reason);
    // 1: name from the ID3v1 tag, 2: from the ID3v2 tag.
    virtual int AskTagVersion(const std::string& fileName, const std::string& artist1,
                              const std::string& title1, const std::string& artist2,
                              const std::string& title2) = 0;
};

}  // namespace quillow
