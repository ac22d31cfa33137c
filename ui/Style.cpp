#include "Style.h"

#include <QFontDatabase>

namespace quillow::ui {

namespace {
// DejaVu Sans runs about 12 % wider than Tahoma at the same pixel height.
constexpr int kFallbackStretch = 88;
}

QFont WindowFont(int pixelSize, bool bold)
{
    QFont font;
    if (QFontDatabase::hasFamily(QStringLiteral("Tahoma"))) {
        font.setFamilies({QStringLiteral("Tahoma")});
    } else {
        font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
        font.setStretch(kFallbackStretch);
    }
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

}  // namespace quillow::ui
