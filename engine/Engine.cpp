#include "engine/Engine.h"

#include <climits>
#include <cstdint>
#include <string_view>

#include "engine/Paths.h"
#include "engine/Transliteration.h"
#include "tags/ID3v1.h"
#include "tags/ID3v2.h"
#include "tags/TagReadAhead.h"

namespace quillow {

std::string StatusText(int done, int total) {
    return "Файлов:  " + std::to_string(done) + "/" + std::to_string(total);
}

namespace {

__extension__ using u128 = unsigned __int128;

int BitLength(u128 v) {
    const auto high = static_cast<std::uint64_t>(v >> 64);
    const auto low = static_cast<std::uint64_t>(v);
    if (high != 0) return 128 - __builtin_clzll(high);
    return low != 0 ? 64 - __builtin_clzll(low) : 0;
}

// Rounds v * 2^-shift to an integer, halves to even (shift >= 1).
u128 ShiftRoundHalfEven(u128 v, int shift) {
    const u128 kept = v >> shift;
    const u128 rest = v & ((u128{1} << shift) - 1);
    const u128 half = u128{1} << (shift - 1);
    return (rest > half || (rest == half && (kept & 1))) ? kept + 1 : kept;
}

}  // namespace

// Long double is 80, 64 or 128 bits depending on the platform, so the
// 64-bit-significand arithmetic of the original is done in integers:
// value = significand * 2^-exponent, with a 64-bit significand.
int RunPercent(int done, int total) {
    if (total == 0 || done == 0) return 0;
    const bool negative = (done < 0) != (total < 0);
    const std::uint64_t n = done < 0 ? -static_cast<std::int64_t>(done) : done;
    const std::uint64_t d = total < 0 ? -static_cast<std::int64_t>(total) : total;

    // Quotient: 64 significant bits, rounded to nearest, ties to even.
    int exponent = 63 + BitLength(d) - BitLength(n);
    u128 q = (u128{n} << exponent) / d;
    if (q < (u128{1} << 63)) ++exponent;
    const u128 num = u128{n} << exponent;
    q = num / d;
    const u128 r = num % d;
    if (2 * r > d || (2 * r == d && (q & 1))) ++q;
    if (q == (u128{1} << 64)) q >>= 1, --exponent;

    // Times 100, rounded again to 64 significant bits.
    u128 p = q * 100;
    const int excess = BitLength(p) - 64;
    p = ShiftRoundHalfEven(p, excess);
    exponent -= excess;
    if (p == (u128{1} << 64)) p >>= 1, --exponent;

    // To the nearest integer, ties to even. The exponent stays positive since
    // |done / total| < 2^32.
    const u128 whole = ShiftRoundHalfEven(p, exponent);
    const std::int64_t value = whole > INT_MAX ? INT_MAX : static_cast<std::int64_t>(whole);
    return static_cast<int>(negative ? -value : value);
}

std::string RenameErrorText(const std::string& fileName) {
    return "Файл " + fileName +
           " невозможно переименовать. Возможно это вызвано тем, что он открыт "
           "каким-либо приложением и(или) недоступен для записи.";
}

std::string RenameErrorCaption(const std::string& fileName) {
    return fileName + " - ошибка переименования файла.";
}

Engine::Engine(RunView& view, FolderAccess& folder, TID3v1& id3v1, TID3v2& id3v2)
    : view_(view), folder_(folder), id3v1_(id3v1), id3v2_(id3v2) {}

void Engine::RunBatch(const std::string& folderText, const std::string& extension, RunMode mode) {
    currentExtension_ = extension;
    int done = 0;
    int total = 0;
    UpdateRunStatus(done, total);
    total = folder_.CountFolderFiles(folderText, currentExtension_);
    // Fixed for the whole run: a renamed file is never visited again.
    const std::vector<std::string> names = folder_.ListFolderFiles(folderText, "*." + extension);
    view_.SetStatusVisible(true);
    UpdateRunStatus(done, total);
    // From tags, the readers' bytes of the files after the current one are
    // read ahead once reads are seen to wait for the disk; each file's turn
    // is a visit, so that both readers share one opening of the file.
    std::optional<TagReadAhead> ahead;
    if (mode == RunMode::FromTags) {
        ahead.emplace(
            names.size(), [&](std::size_t i) { return JoinFolderAndName(folderText, names[i]); },
            readAheadStart_);
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string fullPath = JoinFolderAndName(folderText, names[i]);
        if (mode == RunMode::Transliterate) {
            TransliterateAndRename(fullPath);
        } else {
            const platform::FileVisit visit(*ahead, i, fullPath);
            RenameFromTags(fullPath);
        }
        ++done;
        UpdateRunStatus(done, total);
    }
    if (done == 0) view_.SetStatusVisible(false);
}

void Engine::UpdateRunStatus(int done, int total) {
    view_.SetStatusText(StatusText(done, total));
    view_.SetProgress(RunPercent(done, total));
}

void Engine::RenameOrReport(const std::string& oldPath, const std::string& newPath) {
    if (folder_.RenameNoReplace(oldPath, newPath)) return;
    const std::string fileName = NamePart(oldPath);
    view_.ShowError(RenameErrorText(fileName), RenameErrorCaption(fileName));
}

void Engine::TransliterateAndRename(const std::string& fullPath) {
    RenameOrReport(fullPath, FolderPart(fullPath) + Transliterate(NamePart(fullPath)));
}

namespace {

// A text used in a name ends at its first zero character, as it did when
// names were zero-terminated; the extension still follows.
std::string_view UpToZero(const std::string& text) {
    return std::string_view(text).substr(0, text.find('\0'));
}

bool HoldsSeparator(const std::string& name) {
    for (const char c : name) {
#ifdef _WIN32
        if (c == '\\' || c == '/') return true;
#else
        if (c == '/') return true;
#endif
    }
    return false;
}

}  // namespace

std::optional<std::string> NameFromTags(const std::string& artist, const std::string& title,
                                        const std::string& extension) {
    const std::string_view a = UpToZero(artist);
    const std::string_view t = UpToZero(title);
    std::string name;
    name.reserve(a.size() + 3 + t.size() + 1 + extension.size());
    name.append(a).append(" - ").append(t).append(".").append(extension);
    if (HoldsSeparator(name)) return std::nullopt;
    return name;
}

void Engine::RenameFromTags(const std::string& fullPath) {
    const std::string fileName = NamePart(fullPath);
    // Both reads happen whatever the first gave. A tag whose artist and title
    // are both empty would give the name " - .ext", losing the old one: it
    // counts as absent.
    const auto present = [](bool read, bool exists, const std::string& artist,
                            const std::string& title) {
        return read && exists && !(UpToZero(artist).empty() && UpToZero(title).empty());
    };
    const bool read1 = id3v1_.ReadFromFile(fullPath);
    const bool v1 = present(read1, id3v1_.Exists(), id3v1_.Artist(), id3v1_.Title());
    const bool read2 = id3v2_.ReadFromFile(fullPath);
    bool v2 = present(read2, id3v2_.Exists(), id3v2_.Artist(), id3v2_.Title());

    if (v1 && v2 && id3v1_.Artist() == id3v2_.Artist() && id3v1_.Title() == id3v2_.Title()) {
        v2 = false;
    }
    int version = 0;
    if (v1 && v2) {
        version = view_.AskTagVersion(fileName, id3v1_.Artist(), id3v1_.Title(), id3v2_.Artist(),
                                      id3v2_.Title()) == 1
                      ? 1
                      : 2;
    } else if (v1) {
        version = 1;
    } else if (v2) {
        version = 2;
    }

    std::optional<std::string> newName = fileName;
    if (version != 0) {
        const std::string& artist = version == 1 ? id3v1_.Artist() : id3v2_.Artist();
        const std::string& title = version == 1 ? id3v1_.Title() : id3v2_.Title();
        newName = NameFromTags(artist, title, currentExtension_);
    }
    // A tag text such as "../x" must not move the file out of its folder.
    if (!newName) {
        view_.ShowError(RenameErrorText(fileName), RenameErrorCaption(fileName));
        return;
    }
    RenameOrReport(fullPath, FolderPart(fullPath) + *newName);
}

}  // namespace quillow
