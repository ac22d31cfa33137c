// The ID3v1 reader on any bytes: no crash, no read outside a buffer, and
// texts that are trimmed UTF-8 of at most one field's worth.
#include <string_view>

#include "FuzzSupport.h"
#include "tags/ID3v1.h"

using namespace quillow::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const quillow::platform::MemorySource source(bytes);

    const quillow::tags::TagTexts tag = quillow::tags::ReadId3v1(source);
    Check(tag.present == (size >= 128 && bytes.substr(size - 128, 3) == "TAG"),
          "a record exists exactly when the last 128 bytes start with TAG");
    if (!tag.present) {
        Check(tag.title.empty() && tag.artist.empty(), "no tag leaves the texts empty");
        return 0;
    }
    for (const std::string* text : {&tag.title, &tag.artist}) {
        Check(IsUtf8(*text), "text is UTF-8");
        Check(IsTrimmed(*text, false), "text has no trailing control or space");
        // 30 bytes of windows-1251, at most 3 UTF-8 bytes each.
        Check(text->size() <= 90, "text holds at most one field");
    }

    // The same bytes read again give the same texts.
    const quillow::tags::TagTexts again = quillow::tags::ReadId3v1(source);
    Check(again.title == tag.title && again.artist == tag.artist, "reads repeat");
    return 0;
}
