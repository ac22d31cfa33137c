// The name the tag mode builds from two texts, the run's extension and the
// file's old name: a visible name without control or invisible characters
// that stays in the file's folder and keeps the file's extension under a
// pattern, or a refusal with its reason.
#include <string>

#include "engine/Engine.h"
#include "engine/Paths.h"
#include "FuzzSupport.h"
#include "platform/HiddenNames.h"
#include "platform/UnicodeClasses.h"
#include "platform/Utf8.h"

using namespace quillow::fuzz;
using quillow::NameRefusal;

namespace {

// Input: two bytes (little-endian) giving the artist's length, two giving the
// title's, one giving the old name's, then the artist, the title, the old
// name and the run's extension (the rest).
std::string Take(const std::uint8_t*& data, std::size_t& size, std::size_t wanted) {
    const std::size_t n = wanted < size ? wanted : size;
    std::string text(reinterpret_cast<const char*>(data), n);
    data += n;
    size -= n;
    return text;
}

std::size_t TakeLength(const std::uint8_t*& data, std::size_t& size, int bytes) {
    std::size_t n = 0;
    for (int i = 0; i < bytes && size > 0; ++i, ++data, --size) n |= std::size_t{*data} << (8 * i);
    return n;
}

std::string UpToZero(const std::string& text) { return text.substr(0, text.find('\0')); }

bool HoldsSeparator(const std::string& s) {
    return s.find('/') != std::string::npos || s.find(quillow::kPathSeparator) != std::string::npos;
}

// C0, DEL, and C1 as UTF-8 (C2 80..C2 9F).
bool HoldsControl(const std::string& s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b >= 0x01 && b <= 0x1F) || b == 0x7F) return true;
        if (b == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(s[i + 1]) <= 0x9F)
            return true;
    }
    return false;
}

// A format character, U+2028/9 or a tag character, in the valid UTF-8 parts.
bool HoldsInvisible(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const quillow::platform::Utf8Char one = quillow::platform::DecodeUtf8At(s, i);
        if (one.valid && quillow::platform::IsInvisibleFormat(one.code)) return true;
        i += one.length;
    }
    return false;
}

bool Dotted(const std::string& s) { return !s.empty() && s.front() == '.'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t artistLength = TakeLength(data, size, 2);
    const std::size_t titleLength = TakeLength(data, size, 2);
    const std::size_t oldLength = TakeLength(data, size, 1);
    const std::string artist = Take(data, size, artistLength);
    const std::string title = Take(data, size, titleLength);
    const std::string oldName = Take(data, size, oldLength);
    const std::string extension = Take(data, size, size);

    const quillow::TagName result = quillow::NameFromTags(artist, title, extension, oldName);

    const bool pattern = extension.find_first_of("*?") != std::string::npos;
    const std::size_t dot = oldName.rfind('.');
    const std::string oldSuffix = dot == std::string::npos ? "" : oldName.substr(dot);
    const std::string stem = UpToZero(artist) + " - " + UpToZero(title);
    const std::string expected = stem + (pattern ? oldSuffix : "." + extension);
    const bool hides =
        quillow::platform::LeadingDotHidesFile() && Dotted(expected) && !Dotted(oldName);

    if (!result.ok()) {
        switch (*result.refusal) {
            case NameRefusal::Separator:
                Check(HoldsSeparator(expected), "refused for a separator it does not hold");
                break;
            case NameRefusal::ControlCharacter:
                Check(!HoldsSeparator(expected) && HoldsControl(expected),
                      "refused for a control character it does not hold");
                break;
            case NameRefusal::InvisibleCharacter:
                Check(!HoldsSeparator(expected) && !HoldsControl(expected) &&
                          HoldsInvisible(expected),
                      "refused for an invisible character it does not hold");
                break;
            case NameRefusal::Hidden:
                Check(!HoldsSeparator(expected) && !HoldsControl(expected) &&
                          !HoldsInvisible(expected) && hides,
                      "refused as hidden although it stays visible");
                break;
            case NameRefusal::DeviceName:
            case NameRefusal::Colon:
                Check(false, "a Windows refusal on another system");
                break;
            case NameRefusal::ChangedSinceLogged:
            case NameRefusal::ChangedSinceInterrupted:
            case NameRefusal::Unreadable:
                Check(false, "a refusal of a file's state from a name");
                break;
        }
        return 0;
    }
    const std::string& name = result.name;
    Check(name == expected, "the name is artist, \" - \", title and the extension");
    Check(!HoldsSeparator(name), "no separator in a name");
    Check(!HoldsControl(name), "no control character in a name");
    Check(!HoldsInvisible(name), "no invisible character in a name");
    Check(!hides, "no name that hides a visible file");
    if (pattern) {
        Check(name.substr(stem.size()) == oldSuffix,
              "under a pattern the file's own extension stays");
    }
    Check(name.substr(stem.size()).find_first_of("*?") == std::string::npos ||
              oldSuffix.find_first_of("*?") != std::string::npos,
          "no pattern character from the run's extension");
    Check(name != "." && name != "..", "a name is never . or ..");

    // Joined to a folder, the name is still the name part: the file stays.
    const std::string folder = "/music/a";
    const std::string path = quillow::FolderPart(quillow::JoinFolderAndName(folder, "x")) + name;
    Check(quillow::NamePart(path) == name, "the new path ends in the name");
    Check(quillow::FolderPart(path) == "/music/a/", "the new path stays in the folder");
    return 0;
}
