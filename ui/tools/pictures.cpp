// Writes the program's pictures to PNG files: `quillow-pictures icon FILE`
// or `quillow-pictures background FILE`.
#include <QImage>
#include <QString>
#include <cstdio>
#include <cstring>

#include "Pictures.h"

// Picks the image by argv[1] and saves it to argv[2], returning 2 for wrong arguments before
// anything is written and 1 when saving fails. The format is passed explicitly, so the file is a
// PNG whatever its name ends with.
int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: quillow-pictures icon|background FILE\n");
        return 2;
    }
    QImage image;
    if (std::strcmp(argv[1], "icon") == 0) {
        image = quillow::ui::IconImage();
    } else if (std::strcmp(argv[1], "background") == 0) {
        image = quillow::ui::BackgroundImage();
    } else {
        std::fprintf(stderr, "quillow-pictures: unknown picture '%s'\n", argv[1]);
        return 2;
    }
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "quillow-pictures: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
