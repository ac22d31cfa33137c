/*
 * Turns the command line's arguments into Options and returns an empty string, or returns a
 * message for the user at the first error met. ParseOptions first walks all arguments, applying
 * options and collecting the other words, then makes the checks that need the whole line, and last
 * reads the mode with its folder or log. Options are written as they are read, so after an error
 * they may be partly filled and should not be used. HelpText is kept apart from the parser: an
 * option added to one has to be added to the other by hand.
 */
#include "cli/Options.h"

#include <string_view>

#include "platform/TokenNames.h"

namespace quillow::cli {

namespace {

std::string Quoted(const std::string& text) { return "«" + text + "»"; }

// A run's id (its token) or its position in the list of runs.
bool IsRunChoice(const std::string& value) {
    // The length alone decides which kind is meant: a value as long as a token must be a token,
    // even if it is all digits. A shorter one must be a decimal number that does not start with
    // zero, so "2" passes while "0" and "02" do not.
    if (value.size() == platform::kTokenLength) return platform::IsToken(value);
    return !value.empty() && value.size() < platform::kTokenLength && value[0] != '0' &&
           value.find_first_not_of("0123456789") == std::string::npos;
}

// Returns an empty string on success, else the message, as SetCharset does too. A value that is
// not known leaves the options as they were.
std::string SetTagVersion(const std::string& value, Options& options) {
    if (value == "ask") {
        options.tagVersion = TagVersionChoice::Ask;
    } else if (value == "1") {
        options.tagVersion = TagVersionChoice::Always1;
    } else if (value == "2") {
        options.tagVersion = TagVersionChoice::Always2;
    } else {
        return "недопустимое значение --tag-version " + Quoted(value) + ": нужно ask, 1 или 2";
    }
    return {};
}

// The names are compared exactly, so "CP1251" is refused.
std::string SetCharset(const std::string& value, Options& options) {
    if (value == "auto") {
        options.names.charset = tags::Charset::Auto;
    } else if (value == "cp1251") {
        options.names.charset = tags::Charset::Windows1251;
    } else if (value == "latin1") {
        options.names.charset = tags::Charset::Latin1;
    } else {
        return "недопустимое значение --charset " + Quoted(value) +
               ": нужно auto, cp1251 или latin1";
    }
    return {};
}

}  // namespace

std::string ParseOptions(const std::vector<std::string>& args, Options& options) {
    std::vector<std::string> positional;
    bool optionsEnded = false;
    // The extension's value cannot show whether --ext was typed: "--ext mp3" must clash with
    // --audio even though mp3 is the default.
    bool extensionGiven = false;
    std::string undoOnly;  // the last option given that only undo takes
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An empty argument and a lone "-" are too short to be options and count as positional.
        // After "--" everything does, which lets a folder whose name starts with a dash be given.
        // Options may stand before, between or after the positional words.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg.starts_with("--")) {
            // Only the first equals sign splits: "--log=a=b.log" is the option --log with the
            // value "a=b.log". Without one, find returns npos and substr takes the whole argument
            // as the name.
            const auto equals = arg.find('=');
            const std::string name = arg.substr(0, equals);
            const bool hasValue = equals != std::string::npos;
            // Without an equals sign this takes the next argument and moves the outer loop's index
            // past it, whatever it looks like: "--ext --audio" sets the extension to "--audio".
            // "--ext=" succeeds with an empty value, so an option that needs some text has to
            // check for that itself.
            const auto takeValue = [&](std::string& value) -> std::string {
                if (hasValue) {
                    value = arg.substr(equals + 1);
                } else if (i + 1 < args.size()) {
                    value = args[++i];
                } else {
                    return "параметру " + name + " нужно значение";
                }
                return {};
            };
            // Catches forms such as "--json=1". The callers set their flag first, which does not
            // matter because the error ends the parsing.
            const auto noValue = [&]() -> std::string {
                return hasValue ? "параметр " + name + " не принимает значения" : std::string();
            };
            std::string error;
            if (name == "--ext") {
                error = takeValue(options.extension);
                extensionGiven = true;
            } else if (name == "--audio") {
                options.audio = true;
                error = noValue();
            } else if (name == "--log") {
                error = takeValue(options.logFile);
                // Catches "--log=" and an empty argument after --log, which takeValue lets
                // through.
                if (error.empty() && options.logFile.empty()) error = "не указан файл --log";
            } else if (name == "--tag-version") {
                std::string value;
                error = takeValue(value);
                if (error.empty()) error = SetTagVersion(value, options);
            } else if (name == "--charset") {
                std::string value;
                error = takeValue(value);
                if (error.empty()) error = SetCharset(value, options);
            } else if (name == "--scheme") {
                std::string value;
                error = takeValue(value);
                if (error.empty()) {
                    // The names in the message below and in the help text are written out by hand
                    // and have to follow what SchemeFromName accepts.
                    if (const auto scheme = SchemeFromName(value)) {
                        options.names.scheme = *scheme;
                    } else {
                        error = "недопустимое значение --scheme " + Quoted(value) +
                                ": нужно written, gost, passport или bgn";
                    }
                }
            } else if (name == "--replace") {
                options.names.replace = true;
                error = noValue();
            } else if (name == "--shorten") {
                options.names.shorten = true;
                error = noValue();
            } else if (name == "--number") {
                options.names.number = true;
                error = noValue();
            } else if (name == "--skip-empty") {
                options.names.skipEmpty = true;
                error = noValue();
            } else if (name == "--dry-run") {
                options.dryRun = true;
                error = noValue();
            } else if (name == "--list") {
                options.undoList = true;
                error = noValue();
                // Only noted here, because the mode may come later on the line, as in "--list
                // undo". The check after the loop names the last such option given.
                undoOnly = name;
            } else if (name == "--run") {
                error = takeValue(options.undoRun);
                // The first test keeps the message about a missing value from being replaced. An
                // empty value is refused too, since IsRunChoice does not accept one.
                if (error.empty() && !IsRunChoice(options.undoRun)) {
                    error = "недопустимое значение --run " + Quoted(options.undoRun) +
                            ": нужен код запуска (undo --list) или его номер в списке";
                }
                undoOnly = name;
            } else if (name == "--yes") {
                options.yes = true;
                error = noValue();
                undoOnly = name;
            } else if (name == "--wait") {
                options.wait = true;
                error = noValue();
            } else if (name == "--verbose") {
                options.verbose = true;
                error = noValue();
            } else if (name == "--json") {
                options.json = true;
                error = noValue();
            } else if (name == "--help") {
                // Ends the parsing at once: nothing further is read and no mode or folder is asked
                // for, so the caller has to look at help and version before the command. An error
                // in an earlier argument is still reported instead.
                options.help = true;
                return {};
            } else if (name == "--version") {
                options.version = true;
                return {};
            } else {
                error = "неизвестный параметр " + Quoted(name);
            }
            if (!error.empty()) return error;
            continue;
        }
        // One or more short options together, as in -nv.
        for (std::size_t k = 1; k < arg.size(); ++k) {
            // None of the short options takes a value, so each letter stands alone: "-nv" sets
            // both flags. In "-nx" the n is applied first and the message then names "-x", not the
            // whole group.
            switch (arg[k]) {
                case 'n':
                    options.dryRun = true;
                    break;
                case 'v':
                    options.verbose = true;
                    break;
                case 'h':
                    options.help = true;
                    return {};
                case 'V':
                    options.version = true;
                    return {};
                default:
                    return "неизвестный параметр " + Quoted(std::string("-") + arg[k]);
            }
        }
    }
    // Both ".mp3" and "mp3" are accepted; a single dot is removed, so "..mp3" becomes ".mp3". This
    // has to come before the test for an empty extension, because "." only becomes empty here.
    if (!options.extension.empty() && options.extension[0] == '.') options.extension.erase(0, 1);
    if (options.extension.empty()) return "пустое расширение --ext";
    if (options.audio && extensionGiven) return "--ext и --audio не указываются вместе";
    // Must come before the lines below, which read positional[0] without a check of their own.
    if (positional.empty()) return "не указан режим: translit, tags или undo";
    if (positional[0] != "undo" && !undoOnly.empty()) {
        return "параметр " + undoOnly + " относится только к undo";
    }
    // Undo returns from inside this block, so the demand for a folder further down does not apply
    // to it and options.mode is left as it was.
    if (positional[0] == "undo") {
        options.command = Command::Undo;
        if (options.undoList && !options.undoRun.empty()) {
            return "--list и --run не указываются вместе";
        }
        // A log, a folder, or nothing for the current folder (told apart
        // when the undo starts).
        if (positional.size() > 2) return "лишний аргумент " + Quoted(positional[2]);
        if (positional.size() == 2) {
            // An empty argument, such as a quoted shell variable that is not set, is an error
            // rather than a request for the current folder, which is what leaving the argument out
            // means.
            if (positional[1].empty()) return "не указан журнал или папка для undo";
            options.undoLog = positional[1];
        }
        return {};
    }
    if (positional[0] == "translit") {
        options.mode = RunMode::Transliterate;
    } else if (positional[0] == "tags") {
        options.mode = RunMode::FromTags;
    } else {
        return "неизвестный режим " + Quoted(positional[0]) + ": нужен translit, tags или undo";
    }
    if (positional.size() < 2) return "не указана папка";
    if (positional.size() > 2) return "лишний аргумент " + Quoted(positional[2]);
    // Stored as typed; whether the folder exists is not examined during parsing.
    options.folder = positional[1];
    return {};
}

// The examples and the exit status as a user of this system types and sees them.
#ifdef _WIN32
constexpr std::string_view kHelpForThisSystem = R"(Примеры (в cmd; в PowerShell — $env:USERPROFILE вместо %USERPROFILE%):
  посмотреть, что было бы переименовано:
    quillow-cli -n translit "%USERPROFILE%\Music"
  имена по тэгам с журналом, затем прежние имена обратно:
    quillow-cli --log "%USERPROFILE%\rename.log" tags "%USERPROFILE%\Music"
    quillow-cli undo "%USERPROFILE%\rename.log"

Код завершения: 0 — готово, 1 — не все файлы переименованы, 2 — ошибка
в командной строке или папка недоступна, 3 — папка занята другим запуском
Quillow, 130 — остановлено (Ctrl+C или Ctrl+Break).
Эта справка: quillow-cli /?; подробнее — readme.txt рядом с программой.
)";
#else
// The text starts right after the opening parenthesis, so there is no blank line at the top, and
// the line break before the closing one ends the help. On this branch a stop by Ctrl+C, which is
// signal 2, reads as 128 + 2 = 130, the same number the Windows text gives.
constexpr std::string_view kHelpForThisSystem = R"(Примеры:
  quillow-cli -n translit ~/Музыка      посмотреть, что было бы переименовано
  quillow-cli --log ~/rename.log tags ~/Музыка && quillow-cli undo ~/rename.log

Код завершения: 0 — готово, 1 — не все файлы переименованы, 2 — ошибка
в командной строке или папка недоступна, 3 — папка занята другим запуском
Quillow, 128 + номер сигнала — остановлено.
Подробно: man quillow-cli
)";
#endif

// Joins the part common to all systems with the examples and exit codes chosen at compile time.
// The string_view is turned into a std::string first so that the literal can be added to it. Both
// literals are raw: their spaces and line breaks reach the user exactly as typed, so the columns
// have to be lined up here.
std::string HelpText() {
    return R"(Использование:
  quillow-cli [параметры] translit ПАПКА     русские буквы имён — латинскими
  quillow-cli [параметры] tags ПАПКА         имена «Исполнитель - Название.mp3»
                                             из тэгов файлов
  quillow-cli [параметры] undo [--run КОД] [ЖУРНАЛ | ПАПКА]
                                             отменить последний запуск в папке,
                                             запуск КОД или записи журнала --log
  quillow-cli undo --list [ПАПКА]            запуски в папке, последний первым

Параметры:
  --ext РАСШ            расширение файлов (по умолчанию mp3)
  --audio               вместо --ext: все аудиофайлы (по содержимому)
  --tag-version ask|1|2 какой тэг брать, если тэги версий 1 и 2 различаются
  --charset auto|cp1251|latin1  8-битные тэги: Latin-1 («Björk») или cp1251
  --scheme written|gost|passport|bgn  транслитерация: своя таблица (written),
                        ГОСТ 7.79 Б, паспортная, BGN/PCGN; с украинскими буквами
  --replace             «-» вместо «/» и знаков, запрещённых файловой системой
  --shorten             слишком длинное имя укоротить (расширение остаётся)
  --number              к занятому имени « (2)», « (3)»… перед расширением
  --skip-empty          имя из одной части тэга, если другой нет («Интро.mp3»)
  -n, --dry-run         ничего не переименовывать, только показать
  -v, --verbose         строка «СТАРОЕ -> НОВОЕ» на каждый переименованный файл
  --json                объект JSON на каждый обработанный файл
  --log ФАЙЛ            дописывать те же записи в ФАЙЛ (для undo)
  --wait                ждать, если папку обрабатывает другой запуск Quillow
  --run КОД             (undo) код из undo --list, в терминале и номер: --run 2
  --yes                 (undo) не спрашивать, отменяя и более поздние запуски
  -h, --help            эта справка
  -V, --version         версия программы
  --                    конец параметров

)" + std::string(kHelpForThisSystem);
}

}  // namespace quillow::cli
