// The name the tag mode builds from two texts and the run's extension: a
// name that stays in the file's folder, or a refusal.
#include <string>

#include "engine/Engine.h"
#include "engine/Paths.h"
#include "fuzz/FuzzSupport.h"

using namespace quillow::fuzz;

namespace {

// Input: two bytes (little-endian) giving the artist's length, two giving the
// title's, then the artist, the title and the extension (the rest).
std::string Take(const std::uint8_t*& data, std::size_t& size, std::size_t wanted) {
    const std::size_t n = wanted < size ? wanted : size;
    std::string text(reinterpret_cast<const char*>(data), n);
    data += n;
    size -= n;
    return text;
}

std::size_t TakeLength(const std::uint8_t*& data, std::size_t& size) {
    std::size_t n = 0;
    for (int i = 0; i < 2 && size > 0; ++i, ++data, --size) n |= std::size_t{*data} << (8 * i);
    return n;
}

std::string UpToZero(const std::string& text) { return text.substr(0, text.find('\0')); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t artistLength = TakeLength(data, size);
    const std::size_t titleLength = TakeLength(data, size);
    const std::string artist = Take(data, size, artistLength);
    const std::string title = Take(data, size, titleLength);
    const std::string extension = Take(data, size, size);

    const quillow::TagName result = quillow::NameFromTags(artist, title, extension);
    const std::optional<std::string> name =
        result.ok() ? std::optional<std::string>(result.name) : std::nullopt;
    const std::string expected = UpToZero(artist) + " - " + UpToZero(title) + "." + extension;
    if (!name) {
        Check(expected.find(quillow::kPathSeparator) != std::string::npos ||
                  expected.find('/') != std::string::npos,
              "a name is refused only for a separator");
        return 0;
    }
    Check(*name == expected, "the name is artist, \" - \", title, \".\" and the extension");
    Check(name->find('/') == std::string::npos, "no separator in a name");
    Check(name->find(quillow::kPathSeparator) == std::string::npos, "no separator in a name");
    Check(*name != "." && *name != "..", "a name is never . or ..");

    // Joined to a folder, the name is still the name part: the file stays.
    const std::string folder = "/music/a";
    const std::string path = quillow::FolderPart(quillow::JoinFolderAndName(folder, "x")) + *name;
    Check(quillow::NamePart(path) == *name, "the new path ends in the name");
    Check(quillow::FolderPart(path) == "/music/a/", "the new path stays in the folder");
    return 0;
}
