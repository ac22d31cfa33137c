// The ID3v1 reader on any file content: no crash, no read outside a buffer,
// and texts that are trimmed UTF-8 of at most one field's worth.
#include "FuzzSupport.h"
#include "tags/ID3v1.h"

using namespace quillow::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InputFile& file = TheInputFile();
    file.Set(data, size);

    quillow::Id3v1Reader reader;
    const bool read = reader.ReadFromFile(file.Path());
    Check(read == (size >= 128), "result is true exactly for files of 128 bytes or more");
    if (!read || !reader.Exists()) {
        Check(!reader.Exists() && reader.Title().empty() && reader.Artist().empty(),
              "no tag leaves the fields reset");
        return 0;
    }
    for (const std::string* text : {&reader.Title(), &reader.Artist()}) {
        Check(IsUtf8(*text), "text is UTF-8");
        Check(IsTrimmed(*text, false), "text has no trailing control or space");
        // 30 bytes of windows-1251, at most 3 UTF-8 bytes each.
        Check(text->size() <= 90, "text holds at most one field");
    }

    // The same file read again gives the same texts.
    quillow::Id3v1Reader again;
    again.ReadFromFile(file.Path());
    Check(again.Title() == reader.Title() && again.Artist() == reader.Artist(), "reads repeat");
    return 0;
}
