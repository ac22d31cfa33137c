// Writes the program's pictures to PNG files:
// `quillow-pictures icon FILE [SIZE]` (SIZE 16 to 256, 32 when left out)
// or `quillow-pictures background FILE`.
#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Pictures.h"

// Builds the picture named by argv[1] and saves it under argv[2], with exit code 2 for bad
// arguments and 1 for a failed write. A size must parse to its last character: "48x" stops strtol
// at the x and is refused, and an empty size gives 0, which is below 16. The range is checked on
// the long, so the cast to int loses nothing. The format is passed explicitly, so FILE needs no
// .png ending.
int main(int argc, char* argv[]) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: quillow-pictures icon FILE [SIZE] | background FILE\n");
        return 2;
    }
    QImage image;
    if (std::strcmp(argv[1], "icon") == 0) {
        int size = quillow::frontend::kIconSize;
        if (argc == 4) {
            char* end = nullptr;
            const long wanted = std::strtol(argv[3], &end, 10);
            if (*end != '\0' || wanted < 16 || wanted > 256) {
                std::fprintf(stderr, "quillow-pictures: the icon size is 16 to 256, not '%s'\n",
                             argv[3]);
                return 2;
            }
            size = static_cast<int>(wanted);
        }
        image = quillow::ui::toQImage(quillow::frontend::IconPicture(size));
    } else if (std::strcmp(argv[1], "background") == 0 && argc == 3) {
        image = quillow::ui::toQImage(quillow::frontend::BackgroundPicture());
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
