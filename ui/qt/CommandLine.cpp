#include "CommandLine.h"

#include <QDir>

namespace quillow::ui {

namespace {

// The toolkit's own options, which it takes out of the arguments once the
// application exists; those of the first list take the next argument too.
bool IsToolkitOptionWithValue(const QString& argument) {
    static const QStringList options = {
        "-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qmljsdebugger",
        "-qwindowgeometry", "-qwindowicon", "-qwindowtitle", "-session", "-display",
        "-geometry", "-style", "-stylesheet", "-title"};
    return options.contains(argument);
}

// The forms with "=" carry their value inside the same argument, so they count as flags:
// "-style=fusion" takes up one argument, "-style fusion" two.
bool IsToolkitFlag(const QString& argument) {
    static const QStringList options = {"-reverse", "-widgetcount", "-nograb", "-dograb",
                                        "-sync"};
    return options.contains(argument) || argument.startsWith(QLatin1String("-style=")) ||
           argument.startsWith(QLatin1String("-stylesheet="));
}

}  // namespace

StartRequest ParseCommandLine(const QStringList& arguments, const QString& workingFolder) {
    bool help = false;
    bool version = false;
    bool optionsEnded = false;
    QString unknownOption;
    QStringList folders;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Only the first "--" is dropped. After it every argument is a folder, so "-- -h" gives a
        // folder named "-h".
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded &&
                   (argument == QLatin1String("--help") || argument == QLatin1String("-h"))) {
            help = true;
        } else if (!optionsEnded &&
                   (argument == QLatin1String("--version") || argument == QLatin1String("-V"))) {
            version = true;
        } else if (!optionsEnded && IsToolkitOptionWithValue(argument)) {
            // In "-platform xcb Music" this passes over "xcb", which would otherwise count as a
            // second folder and make a usage error.
            ++i;  // the toolkit's, with its value
        } else if (!optionsEnded && IsToolkitFlag(argument)) {
            // the toolkit's
        } else if (!optionsEnded && argument.size() > 1 && argument.startsWith(QLatin1Char('-'))) {
            // The message names the first unknown option only. A lone "-" fails the size test
            // above and is taken as a folder.
            if (unknownOption.isEmpty()) {
                unknownOption = argument;
            }
        } else {
            folders.append(argument);
        }
    }

    StartRequest request;
    // The rank is help, version, unknown option, then the number of folders. With no folder at all
    // the request keeps its defaults.
    if (help) {
        request.action = StartRequest::Action::ShowHelp;
    } else if (version) {
        request.action = StartRequest::Action::ShowVersion;
    } else if (!unknownOption.isEmpty()) {
        request.action = StartRequest::Action::UsageError;
        request.error = QStringLiteral("неизвестный параметр «%1»").arg(unknownOption);
    } else if (folders.size() > 1) {
        request.action = StartRequest::Action::UsageError;
        request.error = QStringLiteral("нужна одна папка, а указано %1").arg(folders.size());
    } else if (folders.size() == 1) {
        // An empty argument does not begin with "-", so it arrives here as a folder.
        if (folders.front().isEmpty()) {
            request.action = StartRequest::Action::UsageError;
            request.error = QStringLiteral("пустое имя папки");
        } else {
            // The window shows where the run will happen, whatever folder the
            // program was started from.
            request.folder = QDir::cleanPath(QDir(workingFolder).absoluteFilePath(folders.front()));
        }
    }
    return request;
}

QString HelpText() {
    return QStringLiteral(
        "Использование: quillow [ПАПКА]\n"
        "Окно переименования аудиофайлов одной папки: транслитерация русских\n"
        "имён латиницей или имена «Исполнитель - Название.расширение» из тэгов\n"
        "(MP3, FLAC, Ogg Vorbis, Opus, Speex, MP4, WMA, WAV, AIFF, Monkey's Audio,\n"
        "WavPack, Musepack). ПАПКА, если указана, сразу стоит в поле папки окна.\n"
        "\n"
        "Параметры:\n"
        "  -h, --help     эта справка\n"
        "  -V, --version  версия программы\n"
        "  --             конец параметров: дальше только папка, даже если её\n"
        "                 имя начинается с «-»\n"
        "\n"
        "Без окна, из терминала и в сценариях: quillow-cli --help\n");
}

bool DisplayAvailable(const QStringList& arguments, const QProcessEnvironment& environment) {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    (void)arguments;
    (void)environment;
    return true;
#else
    QString platform = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    // The loop stops one short of the end so that a value can be read after "-platform". A later
    // one replaces an earlier one.
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--")) break;
        if (arguments[i] == QLatin1String("-platform")) platform = arguments[i + 1];
    }
    // Only the name before the colon matters: "xcb:name=value" is judged as "xcb".
    platform = platform.section(QLatin1Char(':'), 0, 0);
    const bool x11 = !environment.value(QStringLiteral("DISPLAY")).isEmpty();
    const bool wayland = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    // With no platform named, either display will do.
    if (platform.isEmpty()) return x11 || wayland;
    if (platform == QLatin1String("xcb")) return x11;
    if (platform.startsWith(QLatin1String("wayland"))) return wayland;
    return true;  // offscreen, vnc, eglfs...: the toolkit knows
#endif
}

// The literals are joined at compile time, so QUILLOW_VERSION must itself be a string literal.
QString VersionText() { return QStringLiteral("quillow " QUILLOW_VERSION "\n"); }

}  // namespace quillow::ui
