// The main window: start state, the start button, runs in both modes with
// their boxes answered, the folder browser, the actions, closing.
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QTreeView>
#include <map>

#include "ErrorBox.h"
#include "ExtensionList.h"
#include "FolderBrowser.h"
#include "TestSupport.h"
#include "Widgets.h"
#include "unMain.h"
#include "unQuestion.h"

using quillow::test::AnswerNextModal;
using quillow::test::BoxRecorder;

namespace {

QByteArray Id3v1(const QByteArray& artist, const QByteArray& title)
{
    QByteArray tag(128, '\0');
    tag.replace(0, 3, "TAG");
    tag.replace(3, title.size(), title);
    tag.replace(33, artist.size(), artist);
    tag[127] = char(0xFF);
    return tag;
}

QByteArray Id3v23(const QByteArray& artist, const QByteArray& title)
{
    QByteArray frames;
    for (const auto& [id, text] : {std::pair{QByteArray("TPE1"), artist}, std::pair{QByteArray("TIT2"), title}}) {
        const qsizetype size = text.size() + 1;
        frames += id;
        frames += char((size >> 24) & 0xFF);
        frames += char((size >> 16) & 0xFF);
        frames += char((size >> 8) & 0xFF);
        frames += char(size & 0xFF);
        frames += QByteArray(2, '\0');
        frames += '\0';  // ISO-8859-1
        frames += text;
    }
    const qsizetype total = frames.size();
    QByteArray header("ID3\x03\x00\x00", 6);
    header += char((total >> 21) & 0x7F);
    header += char((total >> 14) & 0x7F);
    header += char((total >> 7) & 0x7F);
    header += char(total & 0x7F);
    return header + frames;
}

void WriteFile(const QString& path, const QByteArray& bytes = QByteArray("audio"))
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

QStringList Names(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

QString SettingsFile()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Brantmere"),
                     QStringLiteral("Quillow"))
        .fileName();
}

// The window as start-up makes it, shown, with its dialog.
struct Program {
    explicit Program(quillow::ui::ExtensionStore* store = nullptr) : fmMain(store)
    {
        fmQuestion = new TfmQuestion(&fmMain);
        fmMain.SetQuestionDialog(fmQuestion);
        fmMain.show();
    }
    TfmMain fmMain;
    TfmQuestion* fmQuestion;
};

// Answers every tag question by the file's name: 1 = choose version 1 and
// use the close box, 2 = leave version 2 and press OK.
class QuestionAnswerer {
public:
    explicit QuestionAnswerer(std::map<QString, int> answers) : answers_(std::move(answers))
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<TfmQuestion*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible()) {
                return;
            }
            const QString file = dialog->lbFilename->text();
            asked.append(file);
            startedWithTwo &= dialog->T2->isChecked();
            lines.append({dialog->lbArtist1->text(), dialog->lbTitle1->text(),
                          dialog->lbArtist2->text(), dialog->lbTitle2->text()});
            if (answers_[file] == 1) {
                QTest::mouseClick(dialog->T1, Qt::LeftButton);
                dialog->close();
            } else {
                dialog->btStart->click();
            }
        });
        timer_.start();
    }
    QStringList asked;
    QList<QStringList> lines;
    bool startedWithTwo = true;

private:
    std::map<QString, int> answers_;
    QTimer timer_;
};

// Notes whether the window still held its tag readers when the list was stored.
class WatchingStore final : public quillow::ui::ExtensionStore {
public:
    QString Load() override { return {}; }
    void Store(const QString& text) override
    {
        stored = text;
        readersAliveAtStore = window != nullptr && window->HasTagReaders();
        ++stores;
    }
    TfmMain* window = nullptr;
    QString stored;
    bool readersAliveAtStore = true;
    int stores = 0;
};

// A store whose writing fails, as a full disk would make it.
class FailingStore final : public quillow::ui::ExtensionStore {
public:
    QString Load() override { return {}; }
    void Store(const QString&) override
    {
        throw quillow::ui::HandlerError("Failed to set data for 'Extensions'");
    }
};

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir* folder_ = nullptr;

private slots:
    void init()
    {
        QFile::remove(SettingsFile());
        folder_ = new QTemporaryDir;
        QVERIFY(folder_->isValid());
    }

    void cleanup()
    {
        delete folder_;
        folder_ = nullptr;
    }

    void stateRightAfterStart()
    {
        Program p;
        TfmMain& w = p.fmMain;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("Quillow 1.1"));
        QCOMPARE(w.size(), QSize(413, 292));
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QVERIFY(!(w.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(w.edFolder->text().isEmpty());
        QVERIFY(!w.btStart->isEnabled());
        QVERIFY(w.F1->isChecked());
        QVERIFY(!w.F2->isChecked());
        QCOMPARE(w.focusWidget(), static_cast<QWidget*>(w.F1));
        QVERIFY(w.status->isHidden());
        QVERIFY(w.ProgressBar->isHidden());
        QCOMPARE(w.cbExt->currentText(), QStringLiteral("mp3"));
        QStringList items;
        for (int i = 0; i < w.cbExt->count(); ++i) {
            items << w.cbExt->itemText(i);
        }
        QCOMPARE(items, QStringList({"mp3", "wma", "wav"}));
        QVERIFY(w.HasTagReaders());
        QVERIFY(!p.fmQuestion->isVisible());
        QCOMPARE(w.btStart->text(), QStringLiteral("Запустить"));
        QCOMPARE(w.RzURLLabel2->link(), QStringLiteral("mailto:") + TfmMain::kContactAddress);
        QCOMPARE(w.Timer1->interval(), 200);
        QVERIFY(w.Timer1->isActive());
    }

    void controlsSitInTheirPlacesAndTextsFit()
    {
        Program p;
        TfmMain& w = p.fmMain;
        const std::pair<QWidget*, QRect> places[] = {
            {w.Shape1, {-8, -8, 121, 310}},       {w.Shape3, {40, 227, 169, 129}},
            {w.Shape4, {20, 209, 193, 150}},      {w.Shape2, {57, 240, 169, 129}},
            {w.RzBackground1, {114, 0, 306, 298}}, {w.ProgressBar, {5, 252, 101, 24}},
            {w.Bevel2, {133, 83, 260, 10}},       {w.Bevel3, {133, 223, 260, 10}},
            {w.Image1, {7, 9, 32, 32}},           {w.F1, {133, 121, 17, 25}},
            {w.F2, {133, 172, 17, 25}},           {w.edFolder, {133, 29, 260, 21}},
            {w.btStart, {133, 251, 260, 26}},     {w.cbExt, {284, 58, 109, 21}},
        };
        for (const auto& [widget, place] : places) {
            QCOMPARE(widget->geometry(), place);
        }
        // Labels start where the layout puts them and show their whole text:
        // inside the window, and the panel's texts inside the panel.
        const std::pair<QLabel*, QPoint> labels[] = {
            {w.Label1, {168, 127}}, {w.Label2, {168, 178}}, {w.Label3, {133, 11}},
            {w.Label4, {133, 104}}, {w.Label5, {133, 63}},  {w.Label6, {7, 82}},
            {w.Label7, {7, 49}},    {w.RzURLLabel2, {7, 180}}, {w.status, {6, 237}},
        };
        for (const auto& [label, corner] : labels) {
            QCOMPARE(label->pos(), corner);
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
            const int limit = corner.x() < 112 ? 112 : w.width();
            QVERIFY2(label->x() + label->sizeHint().width() <= limit, qPrintable(label->text()));
        }
        QVERIFY(w.Label5->x() + w.Label5->sizeHint().width() < w.cbExt->x());
    }

    void tabOrderAndFocusRules()
    {
        Program p;
        TfmMain& w = p.fmMain;
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.F1));
        QVERIFY(w.F1->isChecked());  // focus does not select, and it was selected anyway
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.edFolder));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.cbExt));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.F1));
        // With F2 selected, Tab reaches F2 instead of F1.
        w.F2->setChecked(true);
        w.cbExt->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.F2));
        QCOMPARE(w.btStart->focusPolicy(), Qt::ClickFocus);
    }

    void startButtonFollowsTheFolderText()
    {
        Program p;
        TfmMain& w = p.fmMain;
        const QString dir = folder_->filePath(QStringLiteral("music"));
        QVERIFY(QDir().mkpath(dir));
        WriteFile(folder_->filePath(QStringLiteral("song.mp3")));
        QDir::setCurrent(folder_->path());
        struct Case { QString text; bool enabled; };
        const Case cases[] = {
            {dir, true},
            {folder_->filePath(QStringLiteral("song.mp3")), false},
            {folder_->filePath(QStringLiteral("missing")), false},
            {dir + QLatin1Char('/'), true},
            {QString(), false},
            {QStringLiteral("music"), true},  // relative to the working folder
            {QStringLiteral(" ") + dir, false},  // nothing is trimmed
            {QStringLiteral("/"), true},
        };
        for (const Case& c : cases) {
            w.edFolder->setText(c.text);  // followed at once, before any tick
            QVERIFY2(w.btStart->isEnabled() == c.enabled, qPrintable(c.text));
        }
    }

    void startButtonNoticesFileSystemChanges()
    {
        Program p;
        TfmMain& w = p.fmMain;
        // Without the slow safety timer: the watches along the path must report.
        w.Timer1->stop();
        const QString base = folder_->path();
        const QString deep = base + QStringLiteral("/a/b");
        w.edFolder->setText(deep);
        QVERIFY(!w.btStart->isEnabled());
        QVERIFY(QDir().mkdir(base + QStringLiteral("/a")));
        QVERIFY(QDir().mkdir(deep));
        QTRY_VERIFY_WITH_TIMEOUT(w.btStart->isEnabled(), 5000);
        // Renaming a folder above it, then bringing it back.
        QVERIFY(QDir().rename(base + QStringLiteral("/a"), base + QStringLiteral("/c")));
        QTRY_VERIFY_WITH_TIMEOUT(!w.btStart->isEnabled(), 5000);
        QVERIFY(QDir().rename(base + QStringLiteral("/c"), base + QStringLiteral("/a")));
        QTRY_VERIFY_WITH_TIMEOUT(w.btStart->isEnabled(), 5000);
        // Replaced by a file of the same name.
        QVERIFY(QDir().rmdir(deep));
        WriteFile(deep);
        QTRY_VERIFY_WITH_TIMEOUT(!w.btStart->isEnabled(), 5000);
        QVERIFY(QFile::remove(deep));
        QVERIFY(QDir().mkdir(deep));
        QTRY_VERIFY_WITH_TIMEOUT(w.btStart->isEnabled(), 5000);
    }

    void trailingSeparatorIsRemovedAndWrittenBack()
    {
        Program p;
        TfmMain& w = p.fmMain;
        const QString dir = folder_->path();
        WriteFile(dir + QStringLiteral("/ветер.mp3"));
        struct Case { QString typed; QString after; };
        const Case cases[] = {
            {dir + QStringLiteral("/"), dir},
            {dir + QStringLiteral("//"), dir + QStringLiteral("/")},
            {dir, dir},
        };
        for (const Case& c : cases) {
            w.edFolder->setText(c.typed);
            QTest::mouseClick(w.btStart, Qt::LeftButton);
            QCOMPARE(w.edFolder->text(), c.after);
        }
        QCOMPARE(Names(dir), QStringList({"veter.mp3"}));
    }

    void transliterationRunWithAnErrorBox()
    {
        Program p;
        TfmMain& w = p.fmMain;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString dir = folder_->path();
        for (const char* name : {"a.mp3", "а.mp3", "ветер.mp3", "Зима.MP3", "заметки.txt"}) {
            WriteFile(dir + QLatin1Char('/') + QString::fromUtf8(name));
        }
        BoxRecorder boxes;
        w.edFolder->setText(dir);
        QTest::mouseClick(w.btStart, Qt::LeftButton);

        // The Cyrillic "а.mp3" would become the existing Latin "a.mp3".
        QCOMPARE(boxes.boxes.size(), size_t(1));
        const auto& box = boxes.boxes[0];
        QCOMPARE(box.title, QStringLiteral("а.mp3 - ошибка переименования файла."));
        QCOMPARE(box.text, QStringLiteral("Файл а.mp3 невозможно переименовать. Возможно это вызвано "
                                          "тем, что он открыт каким-либо приложением и(или) "
                                          "недоступен для записи."));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, 1);
        QVERIFY(box.modal);

        QCOMPARE(Names(dir), QStringList({"Zima.MP3", "a.mp3", "veter.mp3", "а.mp3", "заметки.txt"}));
        QVERIFY(w.status->isVisible());
        QVERIFY(w.ProgressBar->isVisible());
        QCOMPARE(w.status->text(), QStringLiteral("Файлов:  4/4"));
        QCOMPARE(w.status->size(), w.status->sizeHint());
        QCOMPARE(w.ProgressBar->value(), 100);
    }

    void runOverAFolderWithoutMatchesHidesTheStatus()
    {
        Program p;
        TfmMain& w = p.fmMain;
        w.SetStatusVisible(true);
        w.edFolder->setText(folder_->path());
        QTest::mouseClick(w.btStart, Qt::LeftButton);
        QVERIFY(w.status->isHidden());
        QVERIFY(w.ProgressBar->isHidden());
        QCOMPARE(w.status->text(), QStringLiteral("Файлов:  0/0"));
    }

    void tagRunAsksWhenTagsDisagree()
    {
        Program p;
        TfmMain& w = p.fmMain;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString dir = folder_->path();
        WriteFile(dir + "/one.mp3", Id3v23("Artist2", "Title2") + "audio" + Id3v1("Artist1", "Title1"));
        WriteFile(dir + "/two.mp3", Id3v23("Band2", "Song2") + "audio" + Id3v1("Band1", "Song1"));
        WriteFile(dir + "/three.mp3", QByteArray("audio") + Id3v1("Solo", "Tune"));
        WriteFile(dir + "/four.mp3", "no tags at all");
        WriteFile(dir + "/five.mp3", QByteArray("audio") + Id3v1("Solo", "Tune"));
        WriteFile(dir + "/six.mp3", Id3v23("Same", "Name") + "audio" + Id3v1("Same", "Name"));

        QTest::mouseClick(w.Label2, Qt::LeftButton);
        QVERIFY(w.F2->isChecked());
        QuestionAnswerer answerer({{"one.mp3", 1}, {"two.mp3", 2}});
        BoxRecorder boxes;
        w.edFolder->setText(dir);
        QTest::mouseClick(w.btStart, Qt::LeftButton);

        QCOMPARE(answerer.asked, QStringList({"one.mp3", "two.mp3"}));
        QVERIFY(answerer.startedWithTwo);
        QCOMPARE(answerer.lines[0], QStringList({"Исполнитель:     Artist1", "Название:           Title1",
                                                 "Исполнитель:     Artist2", "Название:           Title2"}));
        // "five.mp3" comes before "three.mp3" and takes the name both tags give.
        QCOMPARE(boxes.boxes.size(), size_t(1));
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("three.mp3 - ошибка переименования файла."));
        QCOMPARE(Names(dir), QStringList({"Artist1 - Title1.mp3", "Band2 - Song2.mp3",
                                          "Same - Name.mp3", "Solo - Tune.mp3", "four.mp3",
                                          "three.mp3"}));
        QCOMPARE(w.status->text(), QStringLiteral("Файлов:  6/6"));
    }

    void labelsSelectTheirActions()
    {
        Program p;
        TfmMain& w = p.fmMain;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::mouseClick(w.Label2, Qt::LeftButton);
        QVERIFY(w.F2->isChecked() && !w.F1->isChecked());
        QTest::mouseClick(w.Label2, Qt::LeftButton);
        QVERIFY(w.F2->isChecked() && !w.F1->isChecked());
        QTest::mouseClick(w.Label1, Qt::LeftButton);
        QVERIFY(w.F1->isChecked() && !w.F2->isChecked());
        QTest::mouseClick(w.F2, Qt::LeftButton);
        QVERIFY(w.F2->isChecked());
        QTest::mouseClick(w.F2, Qt::LeftButton);
        QVERIFY(w.F2->isChecked() && !w.F1->isChecked());
        // The dialog's pair is a group of its own.
        QVERIFY(p.fmQuestion->T2->isChecked());
        QTest::mouseClick(w.F1, Qt::LeftButton);
        QVERIFY(p.fmQuestion->T2->isChecked());
    }

    void progressAndStatusThroughTheRunView()
    {
        Program p;
        TfmMain& w = p.fmMain;
        w.SetProgress(150);
        QCOMPARE(w.ProgressBar->text(), QStringLiteral("100 %"));
        w.SetProgress(-5);
        QCOMPARE(w.ProgressBar->text(), QStringLiteral("0 %"));
        w.SetStatusText("Файлов:  12/300");
        QCOMPARE(w.status->text(), QStringLiteral("Файлов:  12/300"));
        QCOMPARE(w.status->size(), w.status->sizeHint());
        w.SetStatusVisible(true);
        QVERIFY(w.status->isVisible() && w.ProgressBar->isVisible());
        w.SetStatusVisible(false);
        QVERIFY(w.status->isHidden() && w.ProgressBar->isHidden());
    }

    void browsingSetsTheFolderAndRemembersTheHighlight()
    {
        Program p;
        TfmMain& w = p.fmMain;
        QVERIFY(QTest::qWaitForWindowActive(&w));
        const QString dir = QDir(folder_->path()).canonicalPath();
        const QString inner = dir + QStringLiteral("/inner");
        QVERIFY(QDir().mkpath(inner));
        w.edFolder->setText(QStringLiteral("typed"));
        w.edFolder->setFocus();

        // Ctrl+O opens the browser; nothing is highlighted at the first browse.
        QString title;
        QString highlightedAtStart = QStringLiteral("unset");
        bool okAtStart = true;
        auto first = AnswerNextModal([&](QWidget* modal) {
            auto* browser = qobject_cast<quillow::ui::FolderBrowser*>(modal);
            QVERIFY(browser != nullptr);
            title = browser->windowTitle();
            highlightedAtStart = browser->HighlightedPath();
            okAtStart = browser->okButton()->isEnabled();
            browser->Highlight(inner);
            QVERIFY(browser->okButton()->isEnabled());
            QCOMPARE(browser->statusLine()->text(), inner);
            browser->okButton()->click();
        });
        QTest::keyClick(w.edFolder, Qt::Key_O, Qt::ControlModifier);
        QVERIFY(*first);
        QCOMPARE(title, QStringLiteral("Выберите папку с файлами"));
        QCOMPARE(highlightedAtStart, QString());
        QVERIFY(!okAtStart);
        QCOMPARE(w.edFolder->text(), QDir::toNativeSeparators(inner));
        QCOMPARE(w.focusWidget(), static_cast<QWidget*>(w.F1));
        QVERIFY(w.F1->isChecked());

        // Cancel leaves the text; the next browse starts on the last highlight,
        // not on the box's text.
        w.edFolder->setText(dir);
        QString preselected;
        auto second = AnswerNextModal([&](QWidget* modal) {
            auto* browser = qobject_cast<quillow::ui::FolderBrowser*>(modal);
            QVERIFY(browser != nullptr);
            preselected = browser->HighlightedPath();
            browser->Highlight(QStringLiteral("/"));
            browser->reject();
        });
        w.edFolder->setFocus();
        const auto buttons = w.edFolder->actions();
        QCOMPARE(buttons.size(), 1);
        buttons[0]->trigger();
        QVERIFY(*second);
        QCOMPARE(preselected, QDir::toNativeSeparators(inner));
        QCOMPARE(w.edFolder->text(), dir);
        QCOMPARE(w.focusWidget(), static_cast<QWidget*>(w.F1));
        QCOMPARE(w.LastBrowsedFolder(), QStringLiteral("/"));

        // The root keeps its separator when chosen.
        auto third = AnswerNextModal([&](QWidget* modal) {
            auto* browser = qobject_cast<quillow::ui::FolderBrowser*>(modal);
            QVERIFY(browser != nullptr);
            browser->okButton()->click();
        });
        buttons[0]->trigger();
        QVERIFY(*third);
        QCOMPARE(w.edFolder->text(), QStringLiteral("/"));
    }

    void closingFreesTheReadersBeforeStoringTheList()
    {
        WatchingStore store;
        {
            Program p(&store);
            store.window = &p.fmMain;
            QVERIFY(QTest::qWaitForWindowExposed(&p.fmMain));
            QVERIFY(p.fmMain.HasTagReaders());
            QVERIFY(p.fmMain.close());
            QVERIFY(!p.fmMain.HasTagReaders());
        }
        QCOMPARE(store.stores, 1);
        QVERIFY(!store.readersAliveAtStore);
        QCOMPARE(store.stored, QStringLiteral("mp3\r\nwma\r\nwav\r\n"));
    }

    void aFailureToStoreIsShownAndTheProgramStillEnds()
    {
        FailingStore store;
        Program p(&store);
        QVERIFY(QTest::qWaitForWindowExposed(&p.fmMain));
        BoxRecorder boxes;
        QVERIFY(p.fmMain.close());
        QCOMPARE(boxes.boxes.size(), size_t(1));
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("Quillow"));
        QCOMPARE(boxes.boxes[0].text, QStringLiteral("Failed to set data for 'Extensions'"));
        QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
        QVERIFY(!p.fmMain.isVisible());
        QVERIFY(!p.fmMain.HasTagReaders());
    }

    void firstCloseStoresTheLayoutList()
    {
        QVERIFY(!QFile::exists(SettingsFile()));
        {
            Program p;
            QVERIFY(QTest::qWaitForWindowExposed(&p.fmMain));
            p.fmMain.close();
        }
        QVERIFY(QFile::exists(SettingsFile()));
        QVERIFY(SettingsFile().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Brantmere"),
                           QStringLiteral("Quillow"));
        const QVariant value = settings.value(QStringLiteral("1.1/Extensions"));
        QCOMPARE(value.typeId(), int(QMetaType::QString));
        QCOMPARE(value.toString().toUtf8(), QByteArray("mp3\r\nwma\r\nwav\r\n"));
        QCOMPARE(settings.allKeys(), QStringList({"1.1/Extensions"}));
        // On Linux the value is a line of the configuration file, CR and LF escaped.
        QFile file(SettingsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("[1.1]\nExtensions=mp3\\r\\nwma\\r\\nwav\\r\\n\n"));
    }
};

QUILLOW_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
