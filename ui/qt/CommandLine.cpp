#include "CommandLine.h"

#include <QDir>

namespace quillow::ui {

StartRequest ParseCommandLine(const QStringList& arguments, const QString& workingFolder) {
    bool help = false;
    bool version = false;
    bool optionsEnded = false;
    QString unknownOption;
    QStringList folders;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded &&
                   (argument == QLatin1String("--help") || argument == QLatin1String("-h"))) {
            help = true;
        } else if (!optionsEnded && argument == QLatin1String("--version")) {
            version = true;
        } else if (!optionsEnded && argument.size() > 1 && argument.startsWith(QLatin1Char('-'))) {
            if (unknownOption.isEmpty()) {
                unknownOption = argument;
            }
        } else {
            folders.append(argument);
        }
    }

    StartRequest request;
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
        "имён латиницей или имена «Исполнитель - Название.расширение» из\n"
        "ID3-тэгов. ПАПКА, если указана, сразу стоит в поле папки окна.\n"
        "\n"
        "Параметры:\n"
        "  -h, --help  эта справка\n"
        "  --version   версия программы\n"
        "  --          конец параметров: дальше только папка, даже если её имя\n"
        "              начинается с «-»\n"
        "\n"
        "Без окна, из терминала и в сценариях: quillow-cli --help\n");
}

QString VersionText() { return QStringLiteral("quillow " QUILLOW_VERSION "\n"); }

}  // namespace quillow::ui
