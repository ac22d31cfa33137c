// Start-up: the application, the main window, the hidden tag version dialog,
// then the message loop until the main window closes.
#include <QApplication>
#include <QStyleFactory>

#include "MainWindow.h"
#include "Pictures.h"
#include "TagVersionDialog.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillow"));
    QApplication::setOrganizationName(QStringLiteral("Brantmere"));
    QApplication::setWindowIcon(QIcon(quillow::ui::iconPixmap()));
#ifndef Q_OS_WIN
    // One look on every desktop; the layout was drawn for it.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
#endif

    auto* mainWindow = new quillow::ui::MainWindow();
    auto* questionDialog = new quillow::ui::TagVersionDialog(mainWindow);  // hidden until a question
    mainWindow->setQuestionDialog(questionDialog);

    mainWindow->show();
    const int code = QApplication::exec();
    delete mainWindow;  // also deletes the dialog
    return code;
}
