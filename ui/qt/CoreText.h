#pragma once
// Text between the core (UTF-8 bytes, file names as the file system's raw
// bytes) and Qt. A byte that is not part of valid UTF-8 (a name written in
// another code page) becomes a lone surrogate U+DC80..U+DCFF in the QString
// and turns back into the same byte, so a path survives the round trip
// exactly; shown, such a character reads as a replacement sign.
#include <QString>
#include <string>
#include <string_view>

namespace quillow::ui {

QString fromCore(std::string_view text);
std::string toCore(const QString& text);

// The text as it is shown: each kept byte as U+FFFD.
QString forDisplay(const QString& text);

}  // namespace quillow::ui
