// The floor of the benchmark: the same renaming as quillow-cli with only the
// calls no renamer can avoid. It lists the folder once, sorts the names by
// the same collation (the user's locale, letter case ignored, bytes breaking
// ties), and per file makes one no-replace rename; from tags it first opens
// the file, takes its length, reads the first block and the last 128 bytes
// and closes it. It gives the same names as quillow-cli on the benchmark's
// files, so the runner can compare the two folders afterwards.
//
//   quillow_floor translit|tags FOLDER [EXT]
//
// Only what the benchmark's files need is handled: ID3v2.3 text frames in
// windows-1251 or UTF-16 within the first block, ID3v1 in windows-1251.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unicode/ucol.h>
#include <unicode/ustring.h>

namespace {

// Size of the one read made at the start of a file. ParseV2 sees nothing past it, so a text frame
// that begins later is not found.
constexpr std::size_t kFirstBlock = 4096;

// The collation locale as quillow's platform layer takes it from the
// environment.
std::string LocaleName() {
    // The first variable that is set and not empty decides, even when it says C. "ru_RU.UTF-8" is
    // cut at the dot and gives "ru_RU".
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0') continue;
        std::string name(value);
        name = name.substr(0, name.find_first_of(".@"));
        if (name == "C" || name == "POSIX") return {};
        return name;
    }
    return {};
}

// Takes ext without its dot and ignores case for ASCII letters only, so "Song.MP3" matches "mp3".
// The length check leaves room for the dot, which keeps start - 1 from wrapping below zero.
bool EndsWithExtension(std::string_view name, std::string_view ext) {
    if (name.size() < ext.size() + 1) return false;
    const std::size_t start = name.size() - ext.size();
    if (name[start - 1] != '.') return false;
    for (std::size_t i = 0; i < ext.size(); ++i) {
        char a = name[start + i];
        char b = ext[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a + 32);
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b + 32);
        if (a != b) return false;
    }
    return true;
}

// Builds one collation key per name, so that the sort compares plain bytes instead of calling ICU
// for each pair. The names are moved into the entries and moved back in order. If no collator
// opens, the names are sorted by their bytes.
void SortNames(std::vector<std::string>& names) {
    struct Entry {
        std::string key;
        std::string name;
    };
    UErrorCode status = U_ZERO_ERROR;
    const std::string locale = LocaleName();
    UCollator* collator = ucol_open(locale.c_str(), &status);
    if (U_FAILURE(status)) {
        std::sort(names.begin(), names.end());
        return;
    }
    // Letter case is a tertiary difference, so secondary strength ignores it while accents still
    // count.
    ucol_setStrength(collator, UCOL_SECONDARY);
    std::vector<Entry> entries;
    entries.reserve(names.size());
    std::vector<UChar> text(256);
    std::vector<std::uint8_t> key(512);
    for (std::string& name : names) {
        std::int32_t length = 0;
        status = U_ZERO_ERROR;
        // Malformed UTF-8 becomes U+FFFD instead of failing, so such a name still gets a key. On
        // overflow ICU sets length to the size needed; the buffer grows to that and stays grown
        // for later names.
        u_strFromUTF8WithSub(text.data(), static_cast<std::int32_t>(text.size()), &length,
                             name.data(), static_cast<std::int32_t>(name.size()), 0xFFFD, nullptr,
                             &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            text.resize(static_cast<std::size_t>(length));
            status = U_ZERO_ERROR;
            u_strFromUTF8WithSub(text.data(), length, &length, name.data(),
                                 static_cast<std::int32_t>(name.size()), 0xFFFD, nullptr, &status);
        }
        std::int32_t keyLength = ucol_getSortKey(collator, text.data(), length, key.data(),
                                                 static_cast<std::int32_t>(key.size()));
        // ucol_getSortKey returns the full key length even when the key did not fit, so a larger
        // value means the buffer must grow and the call be made again.
        if (keyLength > static_cast<std::int32_t>(key.size())) {
            key.resize(static_cast<std::size_t>(keyLength));
            keyLength = ucol_getSortKey(collator, text.data(), length, key.data(), keyLength);
        }
        entries.push_back({std::string(reinterpret_cast<const char*>(key.data()),
                                       static_cast<std::size_t>(keyLength)),
                           std::move(name)});
    }
    ucol_close(collator);
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // The string comparison treats bytes as unsigned, which sort keys need. "Song.mp3" and
        // "song.mp3" have equal keys, so the bytes decide: 'S' (0x53) comes before 's' (0x73).
        if (const int c = a.key.compare(b.key); c != 0) return c < 0;
        return a.name < b.name;
    });
    for (std::size_t i = 0; i < entries.size(); ++i) names[i] = std::move(entries[i].name);
}

// Encodes values up to 0xFFFF, which is all that its callers pass, in one to three bytes. For
// example, 0x416 gives 0xD0 0x96.
void AppendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// windows-1251 letters only, as the benchmark's tags hold.
std::string FromCp1251(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        unsigned cp = b;
        // Bytes 0xC0 to 0xFF run in the same order as U+0410 to U+044F, so 0xE6 gives 0x436. The
        // two forms of the letter yo lie outside that run and are mapped one by one below.
        if (b >= 0xC0) cp = b - 0xC0u + 0x410u;
        if (b == 0xA8) cp = 0x401;
        if (b == 0xB8) cp = 0x451;
        AppendUtf8(out, cp);
    }
    return out;
}

// A byte-order mark sets the byte order and is removed; without one the text is read as
// little-endian. FF FE 16 04 gives U+0416. An odd last byte is ignored.
std::string FromUtf16(std::string_view bytes) {
    bool little = true;
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(bytes[0]);
        const auto b1 = static_cast<unsigned char>(bytes[1]);
        if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) {
            little = b0 == 0xFF;
            bytes.remove_prefix(2);
        }
    }
    std::string out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const unsigned lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
        const unsigned hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
        AppendUtf8(out, (hi << 8) | lo);
    }
    return out;
}

// Cuts spaces and control bytes, including the zero bytes that end or pad tag texts. The unsigned
// cast matters: as signed values, UTF-8 bytes from 0x80 up would be negative and be cut too.
std::string Trimmed(const std::string& text, bool front) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (front && begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
    return text.substr(begin, end - begin);
}

// The first byte of a text frame names its encoding: 0 is the single-byte one, 1 is UTF-16. Any
// other value gives an empty text, which counts as no text.
std::string FrameText(std::string_view data) {
    if (data.empty()) return {};
    if (data[0] == 0) return Trimmed(FromCp1251(data.substr(1)), true);
    if (data[0] == 1) return Trimmed(FromUtf16(data.substr(1)), true);
    return {};
}

struct Tag {
    bool present = false;
    std::string artist;
    std::string title;
};

Tag ParseV2(const unsigned char* block, std::size_t got) {
    Tag tag;
    if (got < 10 || std::memcmp(block, "ID3", 3) != 0 || block[3] != 3) return tag;
    // The header stores the size with seven bits to a byte. Adding the ten header bytes makes
    // tagSize the offset of the tag's end: 0, 0, 8, 0 gives 1024 + 10 = 1034.
    const std::size_t tagSize = (std::size_t{block[6]} << 21) + (std::size_t{block[7]} << 14) +
                                (std::size_t{block[8]} << 7) + block[9] + 10;
    bool haveArtist = false;
    bool haveTitle = false;
    std::size_t pos = 10;
    // A frame header must lie wholly within the bytes read. The walk ends once both texts are
    // found, so the frames after them cost nothing.
    while (pos + 10 <= got && pos < tagSize && !(haveArtist && haveTitle)) {
        const unsigned char* h = block + pos;
        // A zero byte where a frame name should start means the padding has begun.
        if (h[0] == 0) break;
        const std::size_t size =
            (std::size_t{h[4]} << 24) | (std::size_t{h[5]} << 16) | (std::size_t{h[6]} << 8) | h[7];
        // The text is limited to what the block holds and to 250 bytes. With 4096 bytes read and a
        // frame at 4000, at most 86 are taken. The loop condition keeps the subtraction from
        // wrapping.
        const std::size_t take = std::min({size, std::size_t{250}, got - pos - 10});
        const std::string_view data(reinterpret_cast<const char*>(h + 10), take);
        if (std::memcmp(h, "TPE1", 4) == 0) {
            tag.artist = FrameText(data);
            haveArtist = true;
        } else if (std::memcmp(h, "TIT2", 4) == 0) {
            tag.title = FrameText(data);
            haveTitle = true;
        }
        // Steps by the frame's full size, not by the part taken, or the next header would be
        // looked for inside this frame's data.
        pos += 10 + size;
    }
    tag.present = !tag.artist.empty() || !tag.title.empty();
    return tag;
}

// Needs all 128 bytes of the record. Title and artist are 30-byte fields at offsets 3 and 33; only
// their ends are trimmed, so leading spaces stay, unlike in ParseV2.
Tag ParseV1(const unsigned char* record) {
    Tag tag;
    if (std::memcmp(record, "TAG", 3) != 0) return tag;
    const auto field = [&](std::size_t offset) {
        return Trimmed(
            FromCp1251(std::string_view(reinterpret_cast<const char*>(record + offset), 30)),
            false);
    };
    tag.title = field(3);
    tag.artist = field(33);
    tag.present = !tag.artist.empty() || !tag.title.empty();
    return tag;
}

// The new name from the file's tags, or "" to keep the old one.
std::string NameFromTags(const std::string& path, const std::string& ext) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st {};
    unsigned char block[kFirstBlock];
    unsigned char record[128];
    ssize_t got = -1;
    bool haveRecord = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        got = ::read(fd, block, sizeof block);
        // The size check keeps the offset from going negative on a file shorter than the record.
        haveRecord = st.st_size >= 128 && ::pread(fd, record, 128, st.st_size - 128) == 128;
    }
    ::close(fd);
    const Tag v2 = got > 0 ? ParseV2(block, static_cast<std::size_t>(got)) : Tag{};
    const Tag v1 = haveRecord ? ParseV1(record) : Tag{};
    const Tag* chosen = nullptr;
    // ID3v2 wins when the two tags differ, so a title cut to 30 bytes in ID3v1 does not replace
    // the whole one. When they agree, either gives the same name.
    if (v1.present && v2.present) {
        chosen = (v1.artist == v2.artist && v1.title == v2.title) ? &v1 : &v2;
    } else if (v1.present) {
        chosen = &v1;
    } else if (v2.present) {
        chosen = &v2;
    }
    if (chosen == nullptr) return {};
    // Each text ends at its first zero byte, if it has one. The extension comes from the command
    // line, so a file ending in ".MP3" gets ".mp3" by default.
    std::string name = chosen->artist.substr(0, chosen->artist.find('\0')) + " - " +
                       chosen->title.substr(0, chosen->title.find('\0')) + "." + ext;
    // A slash would make the rename point into another folder, so such a file keeps its name.
    if (name.find('/') != std::string::npos) return {};
    return name;
}

// Indexed by code point minus 0x430, so the order and the 32 entries must stay as they are. The
// empty entry drops the hard sign; the apostrophe stands for the soft sign.
const char* const kLower[] = {"a", "b",  "v",  "g",  "d", "e", "j", "z", "i",  "y", "k",
                              "l", "m",  "n",  "o",  "p", "r", "s", "t", "u",  "f", "kh",
                              "c", "ch", "sh", "sh", "",  "i", "'", "e", "yu", "ya"};
const char* const kUpper[] = {"A", "B",  "V",  "G",  "D", "E", "J", "Z", "I",  "Y", "K",
                              "L", "M",  "N",  "O",  "P", "R", "S", "T", "U",  "F", "Kh",
                              "C", "Ch", "Sh", "Sh", "",  "I", "'", "E", "Yu", "Ya"};

// Decodes two-byte sequences led by 0xD0 or 0xD1 and looks them up in the tables. D1 89 gives
// 0x449, entry 25 of kLower, "sh".
std::string Transliterated(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const auto b0 = static_cast<unsigned char>(name[i]);
        if ((b0 == 0xD0 || b0 == 0xD1) && i + 1 < name.size()) {
            const unsigned cp =
                ((b0 & 0x1Fu) << 6) | (static_cast<unsigned char>(name[i + 1]) & 0x3Fu);
            if (cp >= 0x410 && cp < 0x430) {
                out += kUpper[cp - 0x410];
                i += 2;
                continue;
            }
            if (cp >= 0x430 && cp < 0x450) {
                out += kLower[cp - 0x430];
                i += 2;
                continue;
            }
            if (cp == 0x401 || cp == 0x451) {
                out += cp == 0x401 ? "Yo" : "yo";
                i += 2;
                continue;
            }
        }
        // Anything unmapped is copied byte by byte. The second byte of an unmapped letter is below
        // 0xC0, so it cannot be taken for a new lead byte.
        out += name[i];
        ++i;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4 ||
        (std::strcmp(argv[1], "translit") != 0 && std::strcmp(argv[1], "tags") != 0)) {
        std::fprintf(stderr, "usage: %s translit|tags FOLDER [EXT]\n", argv[0]);
        return 2;
    }
    const bool tags = std::strcmp(argv[1], "tags") == 0;
    const std::string folder = argv[2];
    const std::string ext = argc == 4 ? argv[3] : "mp3";

    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        std::perror(folder.c_str());
        return 2;
    }
    // The whole list is gathered before the first rename, so the renames cannot disturb the
    // listing.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.' || !EndsWithExtension(entry->d_name, ext)) continue;
        // The type from readdir spares a stat for regular files. Links, and entries of unknown
        // type, are checked with fstatat, which follows a link to its target.
        if (entry->d_type != DT_REG) {
            struct stat st {};
            if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
            if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
                continue;
        }
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    SortNames(names);

    int failures = 0;
    std::string oldPath;
    std::string newPath;
    for (const std::string& name : names) {
        oldPath.assign(folder).append("/").append(name);
        std::string newName = tags ? NameFromTags(oldPath, ext) : Transliterated(name);
        if (newName.empty()) newName = name;
        newPath.assign(folder).append("/").append(newName);
        if (newName == name) {
            // Nothing to rename; the file is still confirmed, as a renamer
            // reporting the result must.
            struct stat st {};
            if (::lstat(oldPath.c_str(), &st) != 0) ++failures;
            continue;
        }
        // If the new name is taken, the kernel refuses the rename. Of two files with one new name,
        // the first in sorted order gets it and the other counts as a failure.
        if (::renameat2(AT_FDCWD, oldPath.c_str(), AT_FDCWD, newPath.c_str(), RENAME_NOREPLACE) !=
            0) {
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
