#pragma once
// The front end's layout tables made into Qt: fonts, colours, places, and the
// controls themselves.
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <map>
#include <string_view>

#include "frontend/Layout.h"

class QWidget;

namespace quillow::ui {

QColor toQColor(frontend::Color color);
QRect toQRect(frontend::Rect rect);
QString toQString(std::string_view utf8);

// Tahoma where the machine has it; otherwise DejaVu Sans (always there on
// the systems we install on), narrowed so that its texts take about the
// width Tahoma's would: the layout was measured with Tahoma.
QFont windowFont(const frontend::Font& font);

// The controls of a window by their role, as buildWindow made them.
class Controls {
public:
    void add(frontend::Role role, QWidget* widget) { byRole_[role] = widget; }
    // The control of that role as its class; the table has every role a
    // window asks for, so a miss is a programming error.
    template <typename T>
    T* get(frontend::Role role) const {
        const auto found = byRole_.find(role);
        T* widget = found == byRole_.end() ? nullptr : dynamic_cast<T*>(found->second);
        Q_ASSERT(widget != nullptr);
        return widget;
    }

private:
    std::map<frontend::Role, QWidget*> byRole_;
};

// Makes every row of a layout table as a child of `window`, with its object
// name, place, texts, colours and font, hidden or disabled as the table
// says; then the captions' buddies, the accelerators (underlined letters,
// found by the key's place too while a Latin layout is on) and the Tab
// order the table gives. Labels that the fallback font makes
// wider than their place run on into the free space to their right instead
// of being cut. Decorations are made too and stay unnamed.
Controls buildWindow(const frontend::WindowLayout& layout, QWidget* window);

// The window flags of a dialog: a title bar with the system menu and the
// close box only, a fixed size.
inline constexpr Qt::WindowFlags kDialogFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
// A dialog as its table says: its caption, its fixed client size, the
// window's font and text colour, then its controls (buildWindow).
Controls buildDialog(const frontend::WindowLayout& layout, QWidget* dialog);

}  // namespace quillow::ui
