/*
 * Converts the front end's RGBA pictures to Qt images and pixmaps; background and icon are kept in
 * static images, while the folder glyph is drawn again on each call.
 */
#include "Pictures.h"

namespace quillow::ui {

QImage toQImage(const frontend::RgbaImage& image) {
    // The QImage constructor only borrows the pixel buffer, so copy() is what lets the result
    // outlive `image`.
    return QImage(image.pixels.data(), image.width, image.height, image.width * 4,
                  QImage::Format_RGBA8888)
        .copy();
}

// Images, not pixmaps, are kept: a pixmap must not outlive the application.
QPixmap backgroundPixmap() {
    static const QImage image = toQImage(frontend::BackgroundPicture());
    return QPixmap::fromImage(image);
}

QPixmap iconPixmap() {
    static const QImage image = toQImage(frontend::IconPicture(frontend::kIconSize));
    return QPixmap::fromImage(image);
}

QPixmap folderGlyphPixmap(qreal ratio) {
    const int size = qRound(16 * ratio);
    QPixmap glyph = QPixmap::fromImage(toQImage(frontend::FolderGlyph(size)));
    // At ratio 1.3 the glyph is 21 pixels wide and is given the ratio 21/16, so it still measures
    // exactly 16 logical units.
    glyph.setDevicePixelRatio(static_cast<qreal>(size) / 16);
    return glyph;
}

}  // namespace quillow::ui
