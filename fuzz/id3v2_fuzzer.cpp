// The ID3v2 reader on any bytes: no crash, no hang, no read outside a
// buffer, and texts that are trimmed UTF-8 of at most one frame buffer.
#include <string_view>

#include "FuzzSupport.h"
#include "tags/ID3v2.h"

using namespace quillow::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const quillow::platform::MemorySource source(bytes);

    const quillow::tags::TagTexts tag = quillow::tags::ReadId3v2(source);
    Check(tag.present == (size >= 10 && bytes.substr(0, 3) == "ID3"),
          "a tag exists exactly when 10 or more bytes start with ID3");
    if (!tag.present) {
        Check(tag.title.empty() && tag.artist.empty(), "no tag leaves the texts empty");
        return 0;
    }
    for (const std::string* text : {&tag.title, &tag.artist}) {
        Check(IsUtf8(*text), "text is UTF-8");
        Check(IsTrimmed(*text, true), "text has no leading or trailing control or space");
        // One 250-byte frame buffer, at most 3 UTF-8 bytes per input byte.
        Check(text->size() <= 750, "text holds at most one frame buffer");
    }

    const quillow::tags::TagTexts again = quillow::tags::ReadId3v2(source);
    Check(again.title == tag.title && again.artist == tag.artist, "reads repeat");
    return 0;
}
