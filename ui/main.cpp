// Start-up: the command line, the application, the main window, the hidden
// tag version dialog, then the message loop until the main window closes.
#include <QApplication>
#include <QDir>
#include <QStyleFactory>
#include <cstdio>

#include "CommandLine.h"
#include "Pictures.h"
#include "unMain.h"
#include "unQuestion.h"

namespace {

void Print(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
}

}  // namespace

int main(int argc, char* argv[])
{
    using quillow::ui::StartRequest;

    // Help and version are answered before the application connects to a
    // display: they work over ssh and in a bare terminal.
    QStringList rawArguments;
    for (int i = 0; i < argc; ++i) {
        rawArguments.append(QString::fromLocal8Bit(argv[i]));
    }
    const StartRequest early = quillow::ui::ParseCommandLine(rawArguments, QString());
    if (early.action == StartRequest::Action::ShowHelp) {
        Print(stdout, quillow::ui::HelpText());
        return 0;
    }
    if (early.action == StartRequest::Action::ShowVersion) {
        Print(stdout, quillow::ui::VersionText());
        return 0;
    }

    QApplication application(argc, argv);
    // The toolkit has removed its own options (-platform, -style ...) by now.
    const StartRequest request =
        quillow::ui::ParseCommandLine(QApplication::arguments(), QDir::currentPath());
    if (request.action == StartRequest::Action::UsageError) {
        Print(stderr, QStringLiteral("quillow: %1\nПодробнее: quillow --help\n").arg(request.error));
        return 2;
    }

    QApplication::setApplicationName(QStringLiteral("Quillow"));
    QApplication::setOrganizationName(QStringLiteral("Brantmere"));
    QApplication::setWindowIcon(QIcon(quillow::ui::IconPixmap()));
#ifndef Q_OS_WIN
    // One look on every desktop; the layout was drawn for it.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
#endif

    auto* fmMain = new TfmMain();
    auto* fmQuestion = new TfmQuestion(fmMain);  // hidden until a question
    fmMain->SetQuestionDialog(fmQuestion);
    if (!request.folder.isEmpty()) {
        fmMain->SetFolder(request.folder);
    }

    fmMain->show();
    const int code = QApplication::exec();
    delete fmMain;  // also deletes fmQuestion
    return code;
}
