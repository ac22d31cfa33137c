/*
 * Turns the steps of a rename run into journal lines and checks such lines when they are read
 * back. A line is a one-letter kind (the header has a magic word instead) and fields split by
 * single spaces, so names and paths are escaped until they hold no space or newline. The writers
 * append to a buffer the caller owns; ParseLine undoes them one line at a time and refuses
 * whatever does not fit exactly. It keeps nothing between calls: the caller passes an empty token
 * for the header, then the token that line gave for the rest.
 */
#include "platform/JournalFormat.h"

#include <charconv>
#include <system_error>

#include "platform/TokenNames.h"

namespace quillow::platform {

namespace {

template <typename Number>
void AppendNumber(std::string& out, Number value) {
    // The longest 64-bit value takes 20 characters, sign included, so the conversion cannot run
    // out of room and its error code is not looked at.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// Takes the whole field or nothing: "12x", "+5" and a number too large for the type are all
// refused. Twenty characters hold any 64-bit value.
template <class Number>
bool ParseNumber(std::string_view text, Number& value) {
    if (text.empty() || text.size() > 20) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

// The fields of a line, split at single spaces; at most `most` (a line
// with more is no line of ours).
bool Fields(std::string_view line, std::vector<std::string_view>& fields, std::size_t most) {
    fields.clear();
    std::size_t start = 0;
    for (;;) {
        // Checked before each push, so exactly `most` fields still pass. Two spaces in a row give
        // an empty field, and an empty line gives one empty field, so a caller may read the first
        // without asking. The fields are views into `line` and live no longer than its text.
        if (fields.size() == most) return false;
        const std::size_t space = line.find(' ', start);
        if (space == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return true;
        }
        fields.push_back(line.substr(start, space - start));
        start = space + 1;
    }
}

// Read both ways, by RunActionText for writing and by ParseLine for the header, so a new action
// needs just its row here. The words go out unescaped and must hold no space.
constexpr struct {
    RunAction action;
    std::string_view text;
} kActions[] = {
    {RunAction::Transliterate, "translit"},
    {RunAction::FromTags, "tags"},
    {RunAction::Undo, "undo"},
    {RunAction::Unknown, "-"},
};

}  // namespace

std::string_view RunActionText(RunAction action) {
    for (const auto& row : kActions) {
        if (row.action == action) return row.text;
    }
    return "-";
}

// A rename from or to a name that carries a run's token is a passing move and does not count.
bool IsOwnRename(const JournalStep& step) {
    return step.kind == JournalStep::Kind::Rename && TokenOfName(step.oldName).empty() &&
           TokenOfName(step.newName).empty();
}

namespace journal {

// An empty field becomes a lone "%", which no other field can give, since a "%" in a name is
// written "%25". `field` must not point into `out`, whose storage may move when it grows.
void AppendEscapedField(std::string& out, std::string_view field) {
    if (field.empty()) {
        out += '%';
        return;
    }
    // Written in place, room for the longest form made first: a run writes
    // three fields a file into a line whose buffer it keeps.
    const std::size_t start = out.size();
    out.resize(start + 3 * field.size());
    char* to = out.data() + start;
    for (const char c : field) {
        // Where char is signed, a UTF-8 byte would be negative and pass for a control character;
        // as unsigned it stays bare.
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b == '%' || b == 0x7F) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            *to++ = '%';
            *to++ = kHex[b >> 4];
            *to++ = kHex[b & 0xF];
        } else {
            *to++ = c;
        }
    }
    // Cuts off the room not used: "a b" reserves 9 bytes and keeps the 5 of "a%20b".
    out.resize(static_cast<std::size_t>(to - out.data()));
}

std::string EscapeField(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    AppendEscapedField(out, field);
    return out;
}

// On false, `out` may hold the part decoded so far. Any byte can come out of a %XX, a slash or a
// zero included, so names are checked with IsBareName after this, not before.
bool UnescapeField(std::string_view field, std::string& out) {
    out.clear();
    if (field == "%") return true;
    if (field.empty()) return false;
    const auto hex = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto b = static_cast<unsigned char>(field[i]);
        // What the escaping always writes as %XX never stands bare.
        if (b <= 0x20 || b == 0x7F) return false;
        if (field[i] != '%') {
            out += field[i];
            continue;
        }
        // Both digits must be there: "%41" has its last at index 2 of 3 and gives "A", while "%4"
        // is refused.
        if (i + 2 >= field.size()) return false;
        const int high = hex(field[i + 1]);
        const int low = hex(field[i + 2]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

bool IsBareName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
#ifdef _WIN32
    // The length is given because the zero byte would otherwise end the text and drop out of the
    // set. The colon is here since on Windows it marks a drive or a stream within a file.
    constexpr std::string_view kForbidden("/\\:\0", 4);
#else
    constexpr std::string_view kForbidden("/\0", 2);
#endif
    return name.find_first_of(kForbidden) == std::string_view::npos;
}

std::string HeaderLines(std::string_view token, std::int64_t startedNs, RunAction action,
                        const std::string& canonicalPath, const std::string& volume,
                        const std::string& pathInVolume) {
    std::string lines(kMagic);
    lines += ' ';
    AppendNumber(lines, kVersion);
    lines += ' ';
    lines += token;
    lines += ' ';
    AppendNumber(lines, startedNs);
    lines += ' ';
    lines += RunActionText(action);
    lines += "\nF ";
    AppendEscapedField(lines, canonicalPath);
    lines += ' ';
    AppendEscapedField(lines, volume);
    lines += ' ';
    AppendEscapedField(lines, pathInVolume);
    lines += '\n';
    return lines;
}

// A rename gives kind, id, old name, recovery name, new name, size, time and, when kept, inode; an
// aside step has no new name, so its later fields stand one place earlier. ParseLine counts on
// this order.
void AppendStepLine(std::string& out, long id, const JournalStep& step, std::string_view token) {
    const bool rename = step.kind == JournalStep::Kind::Rename;
    out += rename ? "R " : "A ";
    AppendNumber(out, id);
    out += ' ';
    AppendEscapedField(out, step.oldName);
    out += ' ';
    // The usual recovery name is told by its new name and the run's token.
    if (rename && step.recoveryName.size() == step.newName.size() + kRecoveryMark.size() +
                                                     token.size() &&
        step.recoveryName == step.newName + std::string(kRecoveryMark) + std::string(token)) {
        out += '=';
    } else {
        AppendEscapedField(out, step.recoveryName);
    }
    out += ' ';
    if (rename) {
        AppendEscapedField(out, step.newName);
        out += ' ';
    }
    AppendNumber(out, step.stamp.size);
    out += ' ';
    AppendNumber(out, step.stamp.modifiedNs);
    if (step.stamp.inodeKept) {
        out += ' ';
        AppendNumber(out, step.stamp.inode);
    }
    out += '\n';
}

void AppendMarkLine(std::string& out, char kind, long id) {
    out += kind;
    out += ' ';
    AppendNumber(out, id);
    out += '\n';
}

void AppendPlaceholderLine(std::string& out, long id, std::int64_t ns) {
    out += "P ";
    AppendNumber(out, id);
    out += ' ';
    AppendNumber(out, ns);
    out += '\n';
}

bool ParseLine(std::string_view text, std::string_view token, Line& line, std::string& fault) {
    std::vector<std::string_view> f;
    if (!Fields(text, f, 9)) {
        fault = "слишком много полей";
        return false;
    }
    const auto bad = [&fault](const char* what) {
        fault = what;
        return false;
    };
    // Nothing of an earlier line may stay in a `line` the caller uses again.
    line = Line{};
    if (token.empty()) {
        // The header: the run's token and start, and in version 2 its action.
        line.kind = Line::Kind::Header;
        if (f.size() < 4 || f[0] != kMagic) return bad("нет заголовка журнала");
        if (f[1] == "1" && f.size() == 4) {
            line.version = 1;
        } else if (f[1] == "2" && f.size() == 5) {
            line.version = 2;
            // A word not in the table is no error: the action stays as a fresh Line has it.
            for (const auto& row : kActions) {
                if (f[4] == row.text) line.action = row.action;
            }
        } else {
            return bad("неизвестная версия журнала");
        }
        if (!IsToken(f[2]) || !ParseNumber(f[3], line.startedNs)) return bad("неверный заголовок");
        line.token = std::string(f[2]);
        return true;
    }
    const std::string_view kind = f[0];
    if (kind == "F") {
        line.kind = Line::Kind::Folder;
        if (f.size() != 4 || !UnescapeField(f[1], line.canonicalPath) ||
            !UnescapeField(f[2], line.volume) || !UnescapeField(f[3], line.pathInVolume)) {
            return bad("неверная строка папки");
        }
        return true;
    }
    if (kind == "U") {
        line.kind = Line::Kind::Undoes;
        if (f.size() != 2 || !IsToken(f[1])) return bad("неверная строка отмены");
        line.token = std::string(f[1]);
        return true;
    }
    if (kind == "E") {
        line.kind = Line::Kind::End;
        return f.size() == 1 ? true : bad("неверная строка конца");
    }
    // The length is checked first: an empty kind has no first character, and a longer word
    // beginning with one of these letters is no mark.
    if (kind.size() == 1 && std::string_view("PXDBN").find(kind[0]) != std::string_view::npos) {
        line.kind = Line::Kind::Mark;
        line.mark = kind[0];
        // Only "P" may carry a time, and it may also come without one: "P 7" and "P 7 123" both
        // pass, "D 7 123" does not.
        const bool timed = line.mark == 'P' && f.size() == 3;
        if ((f.size() != 2 && !timed) || !ParseNumber(f[1], line.id) || line.id < 0 ||
            (timed && !ParseNumber(f[2], line.markNs))) {
            return bad("неверная отметка шага");
        }
        return true;
    }
    if (kind != "R" && kind != "A") return bad("неизвестная строка");
    line.kind = Line::Kind::Step;
    JournalStep& step = line.step;
    const bool rename = kind == "R";
    step.kind = rename ? JournalStep::Kind::Rename : JournalStep::Kind::Aside;
    // A rename's size is field 5, so it has 7 fields, or 8 with the inode; an aside's is field 4,
    // which makes 6 or 7.
    const std::size_t numbers = rename ? 5 : 4;  // where the size is
    if (f.size() != numbers + 2 && f.size() != numbers + 3) return bad("неверное число полей шага");
    if (!ParseNumber(f[1], line.id) || line.id < 0) return bad("неверный номер шага");
    if (!UnescapeField(f[2], step.oldName) || !IsBareName(step.oldName)) {
        return bad("недопустимое прежнее имя");
    }
    // Read ahead of the recovery name, though it stands after it in the line, because "=" is
    // rebuilt from it.
    if (rename) {
        if (!UnescapeField(f[4], step.newName) || !IsBareName(step.newName)) {
            return bad("недопустимое новое имя");
        }
    }
    if (rename && f[3] == "=") {
        step.recoveryName = step.newName + std::string(kRecoveryMark) + std::string(token);
    } else if (!UnescapeField(f[3], step.recoveryName) || !IsBareName(step.recoveryName) ||
               TokenOfName(step.recoveryName).empty()) {
        // Only names with a token are ever made for a moment.
        return bad("недопустимое промежуточное имя");
    }
    if (!ParseNumber(f[numbers], step.stamp.size) ||
        !ParseNumber(f[numbers + 1], step.stamp.modifiedNs)) {
        return bad("неверный размер или время файла");
    }
    // The flag tells a recorded inode from none, so no number has to stand for "unknown".
    if (f.size() == numbers + 3) {
        if (!ParseNumber(f[numbers + 2], step.stamp.inode)) return bad("неверный номер файла");
        step.stamp.inodeKept = true;
    }
    return true;
}

}  // namespace journal

}  // namespace quillow::platform
