// Makes the benchmark's folder of audio-like files, the same for the same
// seed and count.
//
//   quillow_bench_fixture [--picture] SEED COUNT FOLDER
//
// Each file carries an ID3v2.3 tag (artist, title and a few other text
// frames, in windows-1251 or UTF-16; optionally a 100 KB picture frame after
// them), 1 KiB of zero padding, a few hundred KB of filler and an ID3v1 tag
// whose texts agree with the ID3v2 ones. Names are Russian, mixed-case and
// Latin, each with its own number, so that no two files meet under one new
// name in either mode. The tags are written whole, zero bytes included, so
// that a cold read of them waits for the disk as it would on a real file;
// the filler between them is a hole, which no renamer reads.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/Windows1251.h"

namespace {

using quillow::test::ToWindows1251;

struct Random {
    std::uint64_t state;
    std::uint64_t Next() {
        // splitmix64: tiny, fixed, the same everywhere.
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
};

// Words in UTF-8 (for names) with their windows-1251 bytes made on the fly.
const char* const kRussianWords[] = {"ветер", "река",   "звезда",  "песня", "ночь",    "дорога",
                                     "море",  "солнце", "журавли", "щука",  "цветы",   "юность",
                                     "ёлка",  "чайка",  "шёпот",   "эхо",   "подъезд", "выход"};
const char* const kRussianArtists[] = {"Ария",   "Кино",   "Алиса",        "Сплин",
                                       "Чайф",   "Браво",  "Мумий Тролль", "Ночные Снайперы",
                                       "Пикник", "Земфира"};
const char* const kLatinWords[] = {"wind", "river", "star", "night", "road",
                                   "sea",  "sun",   "blue", "echo",  "home"};
const char* const kLatinArtists[] = {"Nautilus", "Aquarium", "Agata", "DDT", "Zoopark"};

// UTF-8 (code points below U+10000) to UTF-16LE with a byte-order mark.
std::string ToUtf16(const std::string& utf8) {
    std::string out = "\xFF\xFE";
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b0 = static_cast<unsigned char>(utf8[i]);
        unsigned cp;
        if (b0 < 0x80) {
            cp = b0;
            i += 1;
        } else {
            cp = ((b0 & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            i += 2;
        }
        out += static_cast<char>(cp & 0xFF);
        out += static_cast<char>(cp >> 8);
    }
    return out;
}

std::string Capitalised(std::string word) {
    // The first letter of a UTF-8 word, Latin or basic Cyrillic, in upper case.
    const auto b0 = static_cast<unsigned char>(word[0]);
    if (b0 >= 'a' && b0 <= 'z') {
        word[0] = static_cast<char>(b0 - 32);
    } else if (b0 == 0xD0 || b0 == 0xD1) {
        const unsigned cp = ((b0 & 0x1Fu) << 6) | (static_cast<unsigned char>(word[1]) & 0x3Fu);
        unsigned up = cp;
        if (cp >= 0x430 && cp <= 0x44F) up = cp - 0x20;
        if (cp == 0x451) up = 0x401;
        word[0] = static_cast<char>(0xC0 | (up >> 6));
        word[1] = static_cast<char>(0x80 | (up & 0x3F));
    }
    return word;
}

std::string MixedCase(std::string word) {
    for (std::size_t i = 0; i < word.size(); i += 2) {
        if (word[i] >= 'a' && word[i] <= 'z') word[i] = static_cast<char>(word[i] - 32);
    }
    return word;
}

std::string Number(std::size_t i) {
    char text[24];
    std::snprintf(text, sizeof text, "%06zu", i);
    return text;
}

void Put32(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v >> 24);
    out += static_cast<char>(v >> 16);
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v);
}

std::string Frame(const char* id, const std::string& data) {
    std::string frame(id, 4);
    Put32(frame, static_cast<std::uint32_t>(data.size()));
    frame += std::string(2, '\0');
    return frame + data;
}

std::string TextFrame(const char* id, const std::string& utf8, bool utf16) {
    return Frame(id, utf16 ? std::string(1, '\1') + ToUtf16(utf8) + std::string(2, '\0')
                           : std::string(1, '\0') + ToWindows1251(utf8));
}

std::string V1Field(const std::string& bytes) {
    std::string field = bytes.substr(0, 30);
    field.resize(30, '\0');
    return field;
}

bool WriteAll(int fd, const std::string& bytes, off_t offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                   offset + static_cast<off_t>(done));
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool picture = false;
    int arg = 1;
    if (arg < argc && std::strcmp(argv[arg], "--picture") == 0) {
        picture = true;
        ++arg;
    }
    if (argc - arg != 3) {
        std::fprintf(stderr, "usage: %s [--picture] SEED COUNT FOLDER\n", argv[0]);
        return 2;
    }
    Random random{std::strtoull(argv[arg], nullptr, 10)};
    const std::size_t count = std::strtoull(argv[arg + 1], nullptr, 10);
    const std::string folder = argv[arg + 2];
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        std::perror(folder.c_str());
        return 1;
    }

    for (std::size_t i = 0; i < count; ++i) {
        // The name: five kinds, one number each.
        std::string stem;
        const std::string number = Number(i);
        const char* ru = kRussianWords[random.Below(std::size(kRussianWords))];
        const char* ru2 = kRussianWords[random.Below(std::size(kRussianWords))];
        const char* la = kLatinWords[random.Below(std::size(kLatinWords))];
        switch (random.Below(6)) {
            case 0:
                stem = std::string(ru) + " " + ru2 + " " + number;
                break;
            case 1:
                stem = Capitalised(ru) + " " + Capitalised(ru2) + " " + number;
                break;
            case 2:
                stem = number + " " + Capitalised(ru) + " - " + la;
                break;
            case 3:
                stem = Capitalised(la) + " " + number;
                break;
            case 4:
                stem = MixedCase(la) + " " + ru + " " + number;
                break;
            default:
                stem = number + ". " + Capitalised(ru2) + " " + ru;
                break;
        }
        const std::string name = stem + (random.Below(8) == 0 ? ".MP3" : ".mp3");

        // The texts, at most 30 windows-1251 bytes each so that ID3v1 holds
        // them whole.
        const bool latinArtist = random.Below(4) == 0;
        const std::string artist = latinArtist
                                       ? kLatinArtists[random.Below(std::size(kLatinArtists))]
                                       : kRussianArtists[random.Below(std::size(kRussianArtists))];
        const std::string title =
            Capitalised(kRussianWords[random.Below(std::size(kRussianWords))]) + " " + number;
        const bool utf16 = random.Below(3) == 0;

        std::string frames = TextFrame("TPE1", artist, utf16) + TextFrame("TIT2", title, utf16) +
                             TextFrame("TALB", "Сборник", utf16) +
                             TextFrame("TRCK", std::to_string(i % 20 + 1), false) +
                             TextFrame("TYER", "1999", false) + TextFrame("TCON", "(17)", false);
        std::string pictureHead;
        std::size_t pictureSize = 0;
        if (picture) {
            // Picture frame data: encoding, MIME type, picture type, empty
            // description, then a JPEG of 100 KB (its start only; the rest
            // is zero bytes).
            pictureSize = 100 * 1024;
            pictureHead = std::string("APIC", 4);
            std::string size;
            Put32(size, static_cast<std::uint32_t>(pictureSize));
            pictureHead += size + std::string(2, '\0') + std::string(1, '\0') + "image/jpeg" +
                           std::string(1, '\0') + '\3' + std::string(1, '\0') + "\xFF\xD8\xFF\xE0";
        }
        const std::size_t padding = 1024;
        const std::size_t bodySize = frames.size() + (picture ? 10 + pictureSize : 0) + padding;
        std::string header = "ID3";
        header += '\3';
        header += '\0';
        header += '\0';
        header += static_cast<char>((bodySize >> 21) & 0x7F);
        header += static_cast<char>((bodySize >> 14) & 0x7F);
        header += static_cast<char>((bodySize >> 7) & 0x7F);
        header += static_cast<char>(bodySize & 0x7F);

        const std::size_t filler = 200 * 1024 + random.Below(200 * 1024);
        const std::size_t length = 10 + bodySize + filler + 128;
        const std::string v1 = std::string("TAG") + V1Field(ToWindows1251(title)) +
                               V1Field(ToWindows1251(artist)) + V1Field(ToWindows1251("Сборник")) +
                               "1999" + std::string(28, '\0') + '\0' +
                               static_cast<char>(i % 20 + 1) + '\x11';

        const std::string path = folder + "/" + name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::perror(path.c_str());
            return 1;
        }
        std::string tag = header + frames + pictureHead;
        tag.resize(10 + bodySize, '\0');  // the rest of the picture, and the padding
        const bool ok = WriteAll(fd, tag, 0) &&
                        WriteAll(fd, v1, static_cast<off_t>(length - 128)) && ::close(fd) == 0;
        if (!ok) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
