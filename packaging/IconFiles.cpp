// Writes the program icon as PNG files for the desktop's icon theme:
// `quillow-icon-files DIR SIZE...` gives DIR/SIZExSIZE/quillow.png, drawn by
// the same code as the window's icon at each size.
#include <QDir>
#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "frontend/Pictures.h"

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: quillow-icon-files DIR SIZE...\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 16 || size > 256) {
            std::fprintf(stderr, "quillow-icon-files: size %s is not one of 16 to 256\n", argv[i]);
            return 2;
        }
        const quillow::frontend::RgbaImage icon = quillow::frontend::IconPicture(size);
        const QImage image(icon.pixels.data(), icon.width, icon.height, icon.width * 4,
                           QImage::Format_RGBA8888);
        const QString folder = QStringLiteral("%1x%1").arg(size);
        const QString file = root.filePath(folder + QStringLiteral("/quillow.png"));
        if (!root.mkpath(folder) || !image.save(file, "PNG")) {
            std::fprintf(stderr, "quillow-icon-files: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
