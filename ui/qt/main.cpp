// Start-up: the command line, the application, the main window, the hidden
// tag version dialog, then the message loop until the main window closes.
#include <QApplication>
#include <QDir>
#include <QStyleFactory>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "CommandLine.h"
#include "CoreText.h"
#include "MainWindow.h"
#include "Pictures.h"
#include "TagVersionDialog.h"

namespace {

void print(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
}

// The arguments as the core's text: a folder name that is not valid UTF-8
// keeps its exact bytes.
QStringList arguments(int argc, char* argv[]) {
    QStringList list;
    for (int i = 0; i < argc; ++i) {
        list.append(quillow::ui::fromCore(argv[i]));
    }
    return list;
}

QString workingFolder() {
#ifdef Q_OS_WIN
    return QDir::currentPath();
#else
    std::error_code error;
    const std::filesystem::path path = std::filesystem::current_path(error);
    return error ? QDir::currentPath() : quillow::ui::fromCore(path.native());
#endif
}

}  // namespace

int main(int argc, char* argv[]) {
    using quillow::ui::StartRequest;

    // Help and version are answered before the application connects to a
    // display: they work over ssh and in a bare terminal.
    const StartRequest early = quillow::ui::ParseCommandLine(arguments(argc, argv), QString());
    if (early.action == StartRequest::Action::ShowHelp) {
        print(stdout, quillow::ui::HelpText());
        return 0;
    }
    if (early.action == StartRequest::Action::ShowVersion) {
        print(stdout, quillow::ui::VersionText());
        return 0;
    }
    // A mistake on the command line and a missing display are said on the
    // terminal; the toolkit would abort on the latter.
    if (early.action == StartRequest::Action::UsageError) {
        print(stderr, QStringLiteral("quillow: %1\nПодробнее: quillow --help\n").arg(early.error));
        return 2;
    }
    if (!quillow::ui::DisplayAvailable(arguments(argc, argv),
                                       QProcessEnvironment::systemEnvironment())) {
        print(stderr, QStringLiteral("quillow: нет дисплея\n"));
        return 2;
    }

    QApplication application(argc, argv);
    // The toolkit has taken its own options (-platform, -style ...) out of argv.
    const StartRequest request =
        quillow::ui::ParseCommandLine(arguments(argc, argv), workingFolder());
    if (request.action == StartRequest::Action::UsageError) {
        print(stderr,
              QStringLiteral("quillow: %1\nПодробнее: quillow --help\n").arg(request.error));
        return 2;
    }

    QApplication::setApplicationName(QStringLiteral("Quillow"));
    QApplication::setOrganizationName(QStringLiteral("Brantmere"));
    QApplication::setWindowIcon(QIcon(quillow::ui::iconPixmap()));
#ifndef Q_OS_WIN
    // One look on every desktop; the layout was drawn for it.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
#endif

    auto* mainWindow = new quillow::ui::MainWindow();
    auto* questionDialog =
        new quillow::ui::TagVersionDialog(mainWindow);  // hidden until a question
    mainWindow->setQuestionDialog(questionDialog);
    if (!request.folder.isEmpty()) {
        mainWindow->setFolder(request.folder);
    }

    mainWindow->show();
    const int code = QApplication::exec();
    delete mainWindow;  // also deletes the dialog
    return code;
}
