// Renders the windows offscreen to PNG files: the main window idle and after
// a run over a small folder, and the tag version dialog with a question.
// Usage: quillow-screenshots OUTPUT_FOLDER
#include <QApplication>
#include <QDir>
#include <QAbstractItemView>
#include <QFile>
#include <QPainter>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <cstdio>

#include "FailureBox.h"
#include "FolderBrowser.h"
#include "MainWindow.h"
#include "ReportDialog.h"
#include "TagVersionDialog.h"
#include "Widgets.h"
#include "frontend/ExtensionList.h"

namespace {

using quillow::frontend::StoredValue;
using quillow::frontend::StoreWrite;

// The extension list of the pictures: the layout's items, and what the
// window stores goes nowhere, so pictures never touch the user's settings.
class PictureStore final : public quillow::frontend::ExtensionStore {
    StoredValue Read() override { return {}; }
    StoreWrite Write(const std::string&) override { return StoreWrite::Written; }
};

bool Save(QWidget* widget, const QString& path) {
    if (!widget->grab().save(path, "PNG")) {
        std::fprintf(stderr, "quillow-screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: quillow-screenshots OUTPUT_FOLDER\n");
        return 2;
    }
#ifndef Q_OS_WIN
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
#endif
    const QString out = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "quillow-screenshots: cannot create %s\n", argv[1]);
        return 1;
    }

    PictureStore store;
    quillow::ui::MainWindow mainWindow(&store);
    auto* questionDialog = new quillow::ui::TagVersionDialog(&mainWindow);
    mainWindow.setQuestionDialog(questionDialog);
    mainWindow.show();
    QApplication::processEvents();
    bool ok = Save(&mainWindow, out + QStringLiteral("/main-idle.png"));

    // A run over three files with Russian names.
    QTemporaryDir temporary;
    const QString folder = temporary.filePath(QStringLiteral("Музыка"));
    ok = QDir().mkpath(folder) && ok;
    for (const char* name : {"ветер.mp3", "песня о звёздах.mp3", "сказка.mp3"}) {
        QFile file(folder + QLatin1Char('/') + QString::fromUtf8(name));
        ok = file.open(QIODevice::WriteOnly) && ok;
    }
    mainWindow.findChild<QLineEdit*>(QStringLiteral("folderEdit"))
        ->setText(QDir::toNativeSeparators(folder));
    mainWindow.findChild<QAbstractButton*>(QStringLiteral("startButton"))->click();
    QApplication::processEvents();
    ok = Save(&mainWindow, out + QStringLiteral("/main-after-run.png")) && ok;

    // A run whose extension matches no file: the note above the counter.
    auto* box = mainWindow.findChild<quillow::ui::ExtensionBox*>(QStringLiteral("extensionBox"));
    box->setEditText(QStringLiteral("flac"));
    mainWindow.findChild<QAbstractButton*>(QStringLiteral("startButton"))->click();
    QApplication::processEvents();
    ok = Save(&mainWindow, out + QStringLiteral("/main-nothing-matches.png")) && ok;

    // The extension list dropped down, its fixed entry last, over the window.
    box->setCurrentIndex(0);
    box->showPopup();
    QApplication::processEvents();
    {
        QPixmap shot = mainWindow.grab();
        QWidget* popup = box->view()->window();
        QPainter painter(&shot);
        painter.drawPixmap(mainWindow.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))),
                           popup->grab());
        painter.end();
        const QString path = out + QStringLiteral("/extension-list.png");
        ok = shot.save(path, "PNG") && ok;
        std::printf("%s\n", qPrintable(path));
    }
    box->hidePopup();

    // The folder browser at the folder in the box: its folders, its audio
    // files greyed, no other file.
    {
        // Enough of them to fill the tree below the folder.
        for (const char* name : {"CD1", "CD2"}) {
            ok = QDir().mkpath(folder + QLatin1Char('/') + QString::fromUtf8(name)) && ok;
        }
        for (const char* name : {"cover.jpg",
                                 "album.cue",
                                 "album.m3u",
                                 "Группа крови.flac",
                                 "Звезда по имени Солнце.flac",
                                 "Кукушка.ogg",
                                 "Пачка сигарет.opus",
                                 "Спокойная ночь.m4a",
                                 "Восьмиклассница.mp3",
                                 "Кончится лето.wma",
                                 "Легенда.wav",
                                 "Перемен.mp3",
                                 "Печаль.mp3",
                                 "Война.mp3",
                                 "Апрель.mp3",
                                 "Сказка.mp3",
                                 "Троллейбус.mp3",
                                 "Муравейник.mp3",
                                 "Ночь.mp3",
                                 "Мама анархия.mp3",
                                 "Дальше действовать будем мы.mp3"}) {
            QFile file(folder + QLatin1Char('/') + QString::fromUtf8(name));
            ok = file.open(QIODevice::WriteOnly) && ok;
        }
        quillow::ui::FolderBrowser browser(QStringLiteral("Выберите папку с файлами"), &mainWindow);
        browser.highlight(folder);
        browser.show();
        for (int i = 0;
             i < 100 && browser.tree()->model()->rowCount(browser.tree()->currentIndex()) < 20;
             ++i) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(10);
        }
        QApplication::processEvents();
        ok = Save(&browser, out + QStringLiteral("/folder-browser.png")) && ok;
    }

    // The box of a file that kept its name, and the report of a run that
    // held the rest back, each grabbed while open.
    {
        using quillow::FileOutcome;
        const FileOutcome taken{"Звезда.mp3", "Zvezda.mp3", FileOutcome::Status::Failed,
                                {quillow::platform::RenameStatus::Taken}};
        auto* failureBox = new quillow::ui::FailureBox(&mainWindow);
        QTimer::singleShot(100, failureBox, [&] {
            ok = Save(failureBox, out + QStringLiteral("/failure-box.png")) && ok;
            failureBox->findChild<QAbstractButton*>(QStringLiteral("okButton"))->click();
        });
        failureBox->ask(*quillow::frontend::OutcomeBox(taken));

        quillow::frontend::RunReport report;
        report.Add({"Kino.mp3", "Kino.mp3", FileOutcome::Status::Unchanged});
        report.Add(taken);
        report.Add({"Кино.mp3", "Kino.mp3", FileOutcome::Status::Failed,
                    {quillow::platform::RenameStatus::Taken}});
        FileOutcome slash{"AC-DC - Thunderstruck.mp3", std::nullopt, FileOutcome::Status::Failed};
        slash.refusal = quillow::NameRefusal::Separator;
        report.Add(slash);
        report.Add({"Кукушка.mp3", "Kukushka.mp3", FileOutcome::Status::Renamed});
        auto* reportDialog = new quillow::ui::ReportDialog(&mainWindow);
        QTimer::singleShot(100, reportDialog, [&] {
            ok = Save(reportDialog, out + QStringLiteral("/report.png")) && ok;
            reportDialog->findChild<QAbstractButton*>(QStringLiteral("okButton"))->click();
        });
        reportDialog->showReport(quillow::frontend::MakeReportTexts(report));
    }

    // The question, grabbed while it is open, then answered.
    QTimer::singleShot(0, questionDialog, [&] {
        ok = Save(questionDialog, out + QStringLiteral("/question.png")) && ok;
        questionDialog->findChild<QAbstractButton*>(QStringLiteral("okButton"))->click();
    });
    questionDialog->ask(quillow::frontend::MakeQuestionTexts(
        "Skazka.mp3", "Сказочник", "Сказка о рыбаке и рыбке", "Сказочник и оркестр",
        "Сказка о рыбаке и рыбке (запись 1998 года)"));
    return ok ? 0 : 1;
}
