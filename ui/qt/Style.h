#pragma once
// The front end's layout tables made into Qt: fonts, colours, places, and the
// controls themselves.
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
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

// Makes the control of one row of a layout table as a child of `window`,
// with its object name, place, texts, colours and font, hidden or disabled
// as the table says. Labels that the fallback font makes wider than their
// place run on into the free space to their right instead of being cut.
// Decorations are made too and stay unnamed.
QWidget* buildControl(const frontend::Control& control, QWidget* window);

}  // namespace quillow::ui
