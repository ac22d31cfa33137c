// Start-up: the application, the main window, the hidden tag version dialog,
// then the message loop until the main window closes.
#include <QApplication>
#include <QStyleFactory>

#include "Pictures.h"
#include "unMain.h"
#include "unQuestion.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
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

    fmMain->show();
    const int code = QApplication::exec();
    delete fmMain;  // also deletes fmQuestion
    return code;
}
