// Any bytes as a file of any container: sniffed and every tag read. No
// crash, no hang, no read outside a buffer, a bounded number of reads
// whatever the sizes claim, and texts that are trimmed UTF-8 of at most one
// value's worth.
#include <string_view>

#include "FuzzSupport.h"
#include "tags/FileTags.h"

using namespace quillow::fuzz;

namespace {

class CountingSource : public quillow::platform::ByteSource {
public:
    explicit CountingSource(std::string_view bytes) : inner_(bytes) {}
    std::uint64_t Size() const override { return inner_.Size(); }
    std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const override {
        ++calls;
        return inner_.ReadAt(offset, buffer, count);
    }
    mutable std::size_t calls = 0;

private:
    quillow::platform::MemorySource inner_;
};

void CheckTag(const quillow::tags::TagTexts& tag, quillow::tags::TagKind kind) {
    if (!tag.present) {
        Check(tag.title.empty() && tag.artist.empty(), "no tag leaves the texts empty");
        return;
    }
    for (const std::string* text : {&tag.title, &tag.artist}) {
        Check(IsUtf8(*text), "text is UTF-8");
        // An ID3v1 text keeps its leading spaces; every other is trimmed at both ends.
        Check(IsTrimmed(*text, kind != quillow::tags::TagKind::Id3v1),
              "text has no leading or trailing control or space");
        // 250 bytes read at most, 3 UTF-8 bytes per byte at most (windows-1251).
        Check(text->size() <= 750, "text holds at most one value");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const CountingSource source(bytes);
    const quillow::tags::FileTags tags = quillow::tags::ReadFileTags(source);
    CheckTag(tags.version1, tags.kind1);
    CheckTag(tags.version2, tags.kind2);
    // Each walk is bounded by a count of headers, not by what sizes claim.
    Check(source.calls < 200000, "reads are bounded");

    const quillow::tags::FileTags again = quillow::tags::ReadFileTags(source);
    Check(again.version1.title == tags.version1.title &&
              again.version1.artist == tags.version1.artist &&
              again.version2.title == tags.version2.title &&
              again.version2.artist == tags.version2.artist && again.kind1 == tags.kind1 &&
              again.kind2 == tags.kind2,
          "reads repeat");
    return 0;
}
