#include "cli/Options.h"

namespace quillow::cli {

namespace {

std::string Quoted(const std::string& text) { return "«" + text + "»"; }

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

}  // namespace

std::string ParseOptions(const std::vector<std::string>& args, Options& options) {
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg.starts_with("--")) {
            const auto equals = arg.find('=');
            const std::string name = arg.substr(0, equals);
            const bool hasValue = equals != std::string::npos;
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
            const auto noValue = [&]() -> std::string {
                return hasValue ? "параметр " + name + " не принимает значения" : std::string();
            };
            std::string error;
            if (name == "--ext") {
                error = takeValue(options.extension);
            } else if (name == "--log") {
                error = takeValue(options.logFile);
                if (error.empty() && options.logFile.empty()) error = "не указан файл --log";
            } else if (name == "--tag-version") {
                std::string value;
                error = takeValue(value);
                if (error.empty()) error = SetTagVersion(value, options);
            } else if (name == "--dry-run") {
                options.dryRun = true;
                error = noValue();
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
    if (!options.extension.empty() && options.extension[0] == '.') options.extension.erase(0, 1);
    if (options.extension.empty()) return "пустое расширение --ext";
    if (positional.empty()) return "не указан режим: translit, tags или undo";
    if (positional[0] == "undo") {
        options.command = Command::Undo;
        if (positional.size() < 2) return "не указан журнал для undo";
        if (positional.size() > 2) return "лишний аргумент " + Quoted(positional[2]);
        options.undoLog = positional[1];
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
    options.folder = positional[1];
    return {};
}

std::string HelpText() {
    return R"(Использование:
  quillow-cli [параметры] translit ПАПКА
  quillow-cli [параметры] tags ПАПКА
  quillow-cli [-n] [-v | --json] [--log ФАЙЛ] undo ЖУРНАЛ

Переименовывает на месте файлы ПАПКИ, имена которых оканчиваются точкой и
расширением (по умолчанию mp3), по одному, в алфавитном порядке:
  translit  русские буквы имени — латинскими: «ветер.mp3» -> «veter.mp3»;
  tags      называет файл «Исполнитель - Название.расширение» по его ID3-тэгу
            версии 1 или 2; файл без тэгов сохраняет имя;
  undo      возвращает прежние имена всем файлам, переименованным по записям
            ЖУРНАЛА (--log), начиная с последнего; только файлам, размер и
            время изменения которых те же, что в записи; файл, уже носящий
            прежнее имя, пропускается.
Существующий файл никогда не заменяется. Файл, который не удалось
переименовать, называется в стандартном потоке ошибок строкой
«quillow-cli: ИМЯ: причина», и работа продолжается со следующего файла.

Параметры:
  --ext РАСШ            расширение, как в поле расширения окна программы:
                        без изменений, регистр букв не важен, * и ? — маска;
                        точка в начале не нужна, но допустима (.mp3)
  --tag-version ask|1|2 какой тэг брать, если у файла есть тэги обеих версий
                        и они различаются: ask — показать оба и спросить
                        (пустой ответ — версия 2), 1 или 2 — всегда эту
                        версию; по умолчанию ask, если стандартный ввод —
                        терминал, иначе 2
  -n, --dry-run         ничего не переименовывать: прогон идёт по копии списка
                        имён папки по правилам её файловой системы (регистр
                        букв, недопустимые символы) и показывает ровно то, что
                        сделал бы настоящий, включая совпадения новых имён
  --wait                если папку обрабатывает другой запуск Quillow (окно
                        или quillow-cli), дождаться его конца, а не выйти
                        с кодом 3
  -v, --verbose         на каждый файл, имя которого меняется, строка
                        «СТАРОЕ -> НОВОЕ» в стандартном выводе
  --json                вместо этого по одному объекту JSON в строке на
                        каждый обработанный файл:
                        {"old": ..., "new": ..., "status": ..., "error": ...}
                        status — "renamed", "unchanged" или "failed"; error —
                        причина неудачи или null; new — null, если нового
                        имени не получилось; при -n ещё "dry_run": true;
                        в режиме tags ещё "tag" — тэг, давший имя
                        ("id3v1", "id3v2", "ape", "asf", "riff-info",
                        "aiff-text", "vorbis", "mp4"), или null
  --log ФАЙЛ            те же строки JSON дописываются в ФАЙЛ, с полями
                        "folder" (папка), "size" и "mtime" (размер и время
                        изменения файла); перед каждым переименованием в ФАЙЛ
                        пишется запись со status "pending"; вывод на
                        терминал — как обычно; undo с --log записывает и свои
                        переименования
  -h, --help            эта справка
  -V, --version         версия программы
  --                    конец параметров: дальше только режим и папка, даже
                        если имя начинается с «-»

Имена в аргументах и в выводе — байты файловой системы, без перекодировки.
На терминале управляющие символы имён и тэгов показываются видимо, как в
строке C: \n, \t, \033 и т. п., обратная косая черта удваивается; в канал
или файл -v выводит байты как есть.
В JSON правильный UTF-8 выводится как есть, а каждый байт, не входящий в
правильную последовательность UTF-8, — как "\udcXX", где XX — значение байта
в шестнадцатеричной записи (одиночный суррогат, как обработчик ошибок
surrogateescape в Python): так исходные байты восстанавливаются точно,
в Python: json.loads(строка)["old"].encode("utf-8", "surrogateescape").

Если стандартный поток ошибок — терминал, в нём обновляется строка хода
работы «Файлов:  3/12  25%», а в конце выводится итог: сколько файлов
переименовано, сколько оставлено без изменений и сколько не удалось. Итог
пробного прогона (-n) без -v и --json выводится всегда.

Сигнал SIGINT (Ctrl-C), SIGTERM или SIGHUP останавливает работу после
текущего файла: его строка выводится, затем итог; повторный сигнал
прерывает сразу.

Код завершения:
  0    каждый обработанный файл переименован или уже носил своё новое имя
  1    хотя бы один файл переименовать не удалось
  2    ошибка в командной строке, папка не существует, не папка или не
       читается, журнал не читается
  3    папка занята другим запуском Quillow: ничего не сделано, можно
       повторить позже (или запустить с --wait)
  129  остановлено сигналом SIGHUP
  130  остановлено сигналом SIGINT
  143  остановлено сигналом SIGTERM
)";
}

}  // namespace quillow::cli
