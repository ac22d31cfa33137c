/*
 * Draws the program's pictures with QPainter from fixed coordinates and colours. The image
 * functions paint a new picture at each call; the pixmap functions paint at their first call, keep
 * the image in a static and convert it to a pixmap for each caller.
 */
#include "Pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace quillow::ui {

QImage BackgroundImage()
{
    QImage image(750, 600, QImage::Format_RGB32);
    image.fill(QColor(19, 153, 209));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // Soft lighter discs, then thin rings; a fixed set so the picture never changes.
    struct Disc { int x, y, r, alpha; };
    static constexpr Disc discs[] = {
        {120, 90, 110, 34},  {560, 140, 150, 26}, {330, 420, 180, 22}, {690, 520, 95, 30},
        {60, 520, 120, 28},  {420, 40, 70, 36},   {250, 250, 60, 40},  {600, 360, 80, 32},
    };
    // Opacity falls from the centre to nothing at the rim: an alpha of 34 is 17 at three quarters
    // of the radius and 0 at the edge. The last two stops share one colour, so just the opacity
    // fades there.
    for (const Disc& d : discs) {
        QRadialGradient g(d.x, d.y, d.r);
        g.setColorAt(0.0, QColor(120, 205, 245, d.alpha));
        g.setColorAt(0.75, QColor(90, 190, 240, d.alpha / 2));
        g.setColorAt(1.0, QColor(90, 190, 240, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(QPoint(d.x, d.y), d.r, d.r);
    }
    struct Ring { int x, y, r, width, alpha; };
    // The rings surround the discs at the same centres, except the last, which has no disc. The
    // pen is centred on the radius: 150 with width 6 covers 147 to 153.
    static constexpr Ring rings[] = {
        {120, 90, 150, 6, 40},  {560, 140, 190, 4, 36}, {330, 420, 220, 8, 26},
        {690, 520, 130, 5, 40}, {60, 520, 160, 3, 44},  {250, 250, 95, 4, 46},
        {600, 360, 115, 3, 40}, {420, 40, 100, 5, 34},  {470, 300, 280, 2, 34},
    };
    p.setBrush(Qt::NoBrush);
    for (const Ring& r : rings) {
        p.setPen(QPen(QColor(160, 220, 250, r.alpha), r.width));
        p.drawEllipse(QPoint(r.x, r.y), r.r, r.r);
    }
    return image;
}

QImage IconImage()
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // Blue rounded square with a yellow rim: the window's two colours.
    QLinearGradient face(0, 0, 0, 32);
    face.setColorAt(0.0, QColor(72, 184, 240));
    face.setColorAt(1.0, QColor(20, 120, 190));
    p.setPen(QPen(QColor(233, 220, 63), 2));
    p.setBrush(face);
    // The rectangle runs from 1.5 to 30.5 and the 2 wide pen adds 1 on each side, so the rim spans
    // 0.5 to 31.5 and is not cut off.
    p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 6, 6);

    // A white quaver: two heads joined by a beam.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The head is drawn around the origin and placed by the transform. Without the restore the
    // second translate would start from the first head's moved and tilted axes.
    p.save();
    p.translate(11, 22);
    p.rotate(-20);
    p.drawEllipse(QRectF(-4, -3, 8, 6));
    p.restore();
    p.save();
    p.translate(22, 19);
    p.rotate(-20);
    p.drawEllipse(QRectF(-4, -3, 8, 6));
    p.restore();
    // Flat caps end the stems exactly at their end points. They cover 13.2 to 15.2 and 24.2 to
    // 26.2, which lets the beam from 13.2 to 26.2 meet their outer edges.
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(14.2, 21), QPointF(14.2, 8));
    p.drawLine(QPointF(25.2, 18), QPointF(25.2, 5));
    QPainterPath beam;
    beam.moveTo(13.2, 7);
    beam.lineTo(26.2, 4);
    beam.lineTo(26.2, 8);
    beam.lineTo(13.2, 11);
    beam.closeSubpath();
    p.setPen(Qt::NoPen);
    p.drawPath(beam);
    return image;
}

QImage FolderGlyphImage()
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 120, 20), 1));
    p.setBrush(QColor(240, 200, 80));
    QPainterPath path;
    // Half coordinates put the 1 wide pen on whole pixels: a line at 1.5 covers 1 to 2 and stays
    // sharp despite antialiasing.
    path.moveTo(1.5, 3.5);
    path.lineTo(6.5, 3.5);
    path.lineTo(8.0, 5.0);
    path.lineTo(14.5, 5.0);
    path.lineTo(14.5, 13.5);
    path.lineTo(1.5, 13.5);
    path.closeSubpath();
    p.drawPath(path);
    p.setBrush(QColor(252, 225, 120));
    p.drawRect(QRectF(1.5, 6.5, 13, 7));
    return image;
}

// Images, not pixmaps, are kept: a pixmap must not outlive the application.
QPixmap BackgroundPixmap()
{
    static const QImage image = BackgroundImage();
    return QPixmap::fromImage(image);
}

QPixmap IconPixmap()
{
    static const QImage image = IconImage();
    return QPixmap::fromImage(image);
}

}  // namespace quillow::ui
