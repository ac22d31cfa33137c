#include "engine/FileSelection.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "engine/Paths.h"
#include "tags/FileTags.h"

namespace quillow {

namespace {

// Zero bytes an encoder or a tag editor may leave before the first frame.
constexpr std::size_t kLeadingPadding = 4096;
// How many files are read between two questions whether to stop.
constexpr std::size_t kFilesBetweenStopChecks = 32;

// The header of an MPEG audio frame (ISO/IEC 11172-3, 2.4.1.3 and
// 2.4.2.3; ISO/IEC 13818-3 for the lower sampling rates; the "MPEG 2.5"
// extension's 11-bit sync): sync bits all set, and no field at a value the
// standards reserve (version 01, layer 00, bit rate index 1111, sampling
// frequency 11, emphasis 10). ADTS (layer 00) and JPEG (FF D8) are none.
bool IsMpegFrameHeader(const unsigned char* h) {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return false;
    const unsigned version = (h[1] >> 3) & 0x3;
    const unsigned layer = (h[1] >> 1) & 0x3;
    const unsigned bitrate = h[2] >> 4;
    const unsigned sampling = (h[2] >> 2) & 0x3;
    const unsigned emphasis = h[3] & 0x3;
    return version != 0x1 && layer != 0x0 && bitrate != 0xF && sampling != 0x3 && emphasis != 0x2;
}

// ISO/IEC 23008-12 (HEIF, and AVIF over it): the brands of still images.
bool IsImageBrand(std::string_view brand) {
    static constexpr std::string_view kImageBrands[] = {"heic", "heix", "heim", "heis", "hevc",
                                                        "hevx", "mif1", "msf1", "avif", "avis"};
    return std::find(std::begin(kImageBrands), std::end(kImageBrands), brand) !=
           std::end(kImageBrands);
}

}  // namespace

bool IsAudioContent(const platform::ByteSource& bytes) {
    std::uint64_t start = 0;
    const tags::Container container = tags::SniffContainer(bytes, start);
    if (container == tags::Container::Mp4) {
        // ISO/IEC 14496-12, 4.3: the file type box, its major brand after size and type.
        std::array<char, 4> brand{};
        return !bytes.ReadExactly(start + 8, brand.data(), brand.size()) ||
               !IsImageBrand(std::string_view(brand.data(), brand.size()));
    }
    if (container != tags::Container::Mpeg) return true;
    // What the sniffer calls MPEG is also what it does not know: MPEG audio
    // is a file with an ID3v2 tag in front, or one whose first frame starts
    // after nothing but zero padding.
    if (start > 0) return true;
    std::array<unsigned char, kLeadingPadding + 4> head{};
    const std::int64_t got = bytes.ReadAt(0, head.data(), head.size());
    if (got < 4) return false;
    const auto size = static_cast<std::size_t>(got);
    std::size_t at = 0;
    while (at + 4 < size && at < kLeadingPadding && head[at] == 0) ++at;
    return at + 4 <= size && IsMpegFrameHeader(&head[at]);
}

std::vector<std::string> KeepAudioFiles(const std::string& folderText,
                                        std::vector<std::string> names,
                                        const std::function<bool()>& stopAsked) {
    std::vector<std::string> audio;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i % kFilesBetweenStopChecks == kFilesBetweenStopChecks - 1 && stopAsked()) return {};
        platform::FileSource source;
        if (source.Open(JoinFolderAndName(folderText, names[i])) && IsAudioContent(source)) {
            audio.push_back(std::move(names[i]));
        }
    }
    return audio;
}

}  // namespace quillow
