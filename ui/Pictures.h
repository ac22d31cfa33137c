#pragma once
// The program's own pictures, drawn in code so that no binary file has to be
// kept in step with them.
#include <QImage>
#include <QPixmap>

namespace quillow::ui {

// 750 x 600, medium blue with lighter circles; tiled behind the controls.
QImage BackgroundImage();
// 32 x 32 program icon.
QImage IconImage();
// 16 x 16 folder for the browse button.
QImage FolderGlyphImage();

// Pixmaps of the above, drawn once (need a running application).
QPixmap BackgroundPixmap();
QPixmap IconPixmap();

}  // namespace quillow::ui
