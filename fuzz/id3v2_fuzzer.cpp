// The ID3v2 reader on any file content: no crash, no hang, no read outside a
// buffer, and texts that are trimmed UTF-8 of at most one frame buffer.
#include "FuzzSupport.h"
#include "tags/ID3v2.h"

using namespace quillow::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InputFile& file = TheInputFile();
    file.Set(data, size);

    quillow::Id3v2Reader reader;
    const bool read = reader.ReadFromFile(file.Path());
    Check(read == (size >= 10), "result is true exactly for files of 10 bytes or more");
    const bool tagged = size >= 3 && data[0] == 'I' && data[1] == 'D' && data[2] == '3';
    Check(reader.Exists() == (read && tagged),
          "a tag exists exactly when the file starts with ID3");
    if (!reader.Exists()) {
        Check(reader.Title().empty() && reader.Artist().empty(), "no tag leaves the texts empty");
        return 0;
    }
    for (const std::string* text : {&reader.Title(), &reader.Artist()}) {
        Check(IsUtf8(*text), "text is UTF-8");
        Check(IsTrimmed(*text, true), "text has no leading or trailing control or space");
        // One 250-byte frame buffer, at most 3 UTF-8 bytes per input byte.
        Check(text->size() <= 750, "text holds at most one frame buffer");
    }

    quillow::Id3v2Reader again;
    again.ReadFromFile(file.Path());
    Check(again.Title() == reader.Title() && again.Artist() == reader.Artist(), "reads repeat");
    return 0;
}
