#pragma once
// Builders for tag bytes, so that each test case shows the bytes it reads.
// Free of any test framework, so that the Qt window tests use them too.
#include <cstdint>
#include <string>
#include <string_view>

namespace tagbytes {

// `text` padded with `fill` (or cut) to `width` bytes.
std::string Field(std::string_view text, std::size_t width, char fill = '\0');

// One 128-byte ID3v1 record. `id` is normally "TAG". Title and artist are
// padded with `fill`; the other fields with zero bytes.
struct V1Record {
    std::string id = "TAG";
    std::string title;
    std::string artist;
    std::string album;
    std::string year;
    std::string comment;  // up to 30 bytes (1.0), 28 with a track number
    int track = -1;       // >= 0: 1.1 form, a zero byte then the track byte
    unsigned char genre = 0xFF;
    char fill = '\0';

    std::string Bytes() const;
};

// Four bytes, most significant first.
std::string Be32(std::uint32_t value);
// Three bytes, most significant first.
std::string Be24(std::uint32_t value);

// A 10-byte ID3v2 tag header with its four size bytes spelled out.
std::string V2Header(unsigned char major, unsigned char flags, unsigned char s0, unsigned char s1,
                     unsigned char s2, unsigned char s3);
// A header whose size bytes say `tagBytes` bytes follow it (7 bits a byte).
std::string V2HeaderFor(unsigned char major, unsigned char flags, std::uint32_t tagBytes);

// An ID3v2.3 frame: ID, the size field as given, two flag bytes, the data
// bytes as given (which may be fewer or more than the size says).
std::string FrameV3(std::string_view id, std::uint32_t size, std::string_view data,
                    std::uint16_t flags = 0);

// A synchsafe number: four bytes of seven bits, most significant first.
std::string Ss32(std::uint32_t value);

// An ID3v2.2 frame: three-character ID, three size bytes, the data.
std::string FrameV2(std::string_view id, std::uint32_t size, std::string_view data);

// An ID3v2.4 frame with its four size bytes as given (Ss32 for a proper
// synchsafe size, Be32 for a writer that puts a plain number there).
std::string FrameV4(std::string_view id, std::string_view sizeBytes, std::string_view data,
                    std::uint16_t flags = 0);

// Unsynchronisation: a zero byte after every 0xFF that is followed by a zero
// byte or a byte of 0xE0 or more, or that ends the bytes.
std::string Unsynchronise(std::string_view bytes);

// An ID3v2 tag with an artist (TPE1) and a title (TIT2) text frame, each
// frame's data the `encoding` byte and then the text's bytes as given (0:
// ISO-8859-1, which the reader takes as windows-1251; 3: UTF-8). Version 4
// writes synchsafe frame sizes, any other `major` the ID3v2.3 frames.
std::string ArtistTitleV2(std::string_view artist, std::string_view title,
                          unsigned char major = 3, char encoding = '\0');

// A 128-byte ID3v1 record holding only an artist and a title.
std::string ArtistTitleV1(std::string_view artist, std::string_view title);

}  // namespace tagbytes
