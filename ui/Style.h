#pragma once
// Fonts and colours shared by the windows.
#include <QColor>
#include <QFont>

namespace quillow::ui {

// Windows colour values of the layout, as RGB.
inline const QColor kPanelYellow{233, 220, 63};
inline const QColor kPanelRing{251, 242, 191};
inline const QColor kButtonFace{55, 173, 244};
inline const QColor kGaugeBar{65, 158, 243};
inline const QColor kGaugeBorder{128, 128, 128};  // clGray
inline const QColor kWindowWhite{255, 255, 255};  // clWindow
inline const QColor kWindowText{0, 0, 0};         // clWindowText
inline const QColor kVisitedLink{128, 0, 128};    // clPurple

// Tahoma where the machine has it. Otherwise DejaVu Sans (always there on
// the systems we install on), narrowed so that its texts take about the
// width Tahoma's would: the layout was measured with Tahoma.
QFont WindowFont(int pixelSize, bool bold = false);

}  // namespace quillow::ui
