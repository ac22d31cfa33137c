#pragma once
// The front end's pictures as Qt images and pixmaps.
#include <QImage>
#include <QPixmap>

#include "frontend/Pictures.h"

namespace quillow::ui {

// A deep copy of the pixels.
QImage toQImage(const frontend::RgbaImage& image);

// Pixmaps of the background and the 32 x 32 icon, drawn once (need a
// running application).
QPixmap backgroundPixmap();
QPixmap iconPixmap();
// The browse button's folder drawn for a device pixel ratio (16 x 16 logical).
QPixmap folderGlyphPixmap(qreal ratio);

}  // namespace quillow::ui
