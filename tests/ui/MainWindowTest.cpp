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
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "CoreText.h"
#include "ErrorBox.h"
#include "ExtensionList.h"
#include "FolderBrowser.h"
#include "TestSupport.h"
#include "Widgets.h"
#include "MainWindow.h"
#include "TagVersionDialog.h"
#include "support/TagBuilder.h"

using quillow::test::Child;
using namespace quillow::ui;
using quillow::test::AnswerNextModal;
using quillow::test::BoxRecorder;

namespace {

// The bytes pass through std::string with their length, so zero padding inside a tag is kept. An
// ID3v1 tag is looked for at the end of a file, so callers append it after the audio.
QByteArray Id3v1(const QByteArray& artist, const QByteArray& title) {
    return QByteArray::fromStdString(
        tagbytes::ArtistTitleV1(artist.toStdString(), title.toStdString()));
}

// The counterpart for version 2, which callers put in front of the audio, where readers expect it.
QByteArray Id3v23(const QByteArray& artist, const QByteArray& title) {
    return QByteArray::fromStdString(
        tagbytes::ArtistTitleV2(artist.toStdString(), title.toStdString()));
}

// The default content carries no tag and serves tests that look at names alone. A failed QVERIFY2
// returns only from this helper, though the running test still counts as failed.
void WriteFile(const QString& path, const QByteArray& bytes = QByteArray("audio")) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

QStringList Names(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    // The sort goes by character code, so capitals come before small letters and Latin before
    // Cyrillic. Expected lists must be written in that order: Zima.MP3, a.mp3, and only then the
    // Cyrillic а.mp3.
    names.sort();
    return names;
}

QString SettingsFile() {
    // The temporary object serves only to learn the path, and no value is set through it.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Brantmere"),
                     QStringLiteral("Quillow"))
        .fileName();
}

// The window as start-up makes it, shown, with its dialog.
struct Program {
    // With a null store the window keeps its list in the settings file, which
    // firstCloseStoresTheLayoutList relies on. A store passed in is used through the pointer, so
    // the caller must keep it alive longer than this object.
    explicit Program(quillow::frontend::ExtensionStore* store = nullptr) : mainWindow(store) {
        questionDialog = new TagVersionDialog(&mainWindow);
        mainWindow.setQuestionDialog(questionDialog);
        mainWindow.show();
    }
    MainWindow mainWindow;
    TagVersionDialog* questionDialog;
};

// Answers every tag question by the file's name: 1 = choose version 1 and
// use the close box, 2 = leave version 2 and press OK.
class QuestionAnswerer {
public:
    explicit QuestionAnswerer(std::map<QString, int> answers) : answers_(std::move(answers)) {
        // The dialog is modal and holds up the click that started the run, so the test cannot
        // answer it in sequence. The timer fires inside the dialog's own event loop and answers
        // from there.
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // The cast gives null when no window is modal or when it is another kind, such as a
            // message box. Those ticks do nothing and the next one looks again.
            auto* dialog = qobject_cast<TagVersionDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible()) {
                return;
            }
            const QString file = Child<QLabel>(*dialog, "fileNameLabel")->text();
            asked.append(file);
            // The result is accumulated over all questions: one dialog that opens without version
            // 2 selected leaves it false for good.
            startedWithTwo &= Child<CaptionRadio>(*dialog, "version2Choice")->isChecked();
            tags.append({Child<QLabel>(*dialog, "introLabel")->text(),
                         Child<CaptionRadio>(*dialog, "version1Choice")->text(),
                         Child<CaptionRadio>(*dialog, "version2Choice")->text()});
            lines.append({Child<QLabel>(*dialog, "artist1Label")->text(),
                          Child<QLabel>(*dialog, "title1Label")->text(),
                          Child<QLabel>(*dialog, "artist2Label")->text(),
                          Child<QLabel>(*dialog, "title2Label")->text()});
            // A file that is missing from the map gets the value 0 from operator[] and so goes the
            // OK way, like 2.
            if (answers_[file] == 1) {
                QTest::mouseClick(Child<CaptionRadio>(*dialog, "version1Choice"), Qt::LeftButton);
                // Closing without OK must still count as an answer. The tag run checks this with
                // one.mp3, which gets its version 1 name.
                dialog->close();
            } else {
                Child<FlatButton>(*dialog, "okButton")->click();
            }
        });
        timer_.start();
    }
    // asked, tags and lines each grow by one entry per question, so the same index in all of them
    // belongs to the same file.
    QStringList asked;
    QList<QStringList> lines;
    QList<QStringList> tags;  // the introduction and the two choices
    bool startedWithTwo = true;

private:
    std::map<QString, int> answers_;
    QTimer timer_;
};

// Notes what the window stored and how often.
class WatchingStore final : public quillow::frontend::ExtensionStore {
public:
    // A default value stands for a store without a list, so the window starts with its own items.
    quillow::frontend::StoredValue Read() override { return {}; }
    quillow::frontend::StoreWrite Write(const std::string& text) override {
        // Only the last text is kept. The counter is what shows a second write, even one with the
        // same text.
        stored = fromCore(text);
        ++stores;
        return quillow::frontend::StoreWrite::Written;
    }
    QString stored;
    int stores = 0;
};

// A store whose writing fails, as a full disk would make it.
class FailingStore final : public quillow::frontend::ExtensionStore {
public:
    quillow::frontend::StoredValue Read() override { return {}; }
    quillow::frontend::StoreWrite Write(const std::string&) override {
        return quillow::frontend::StoreWrite::Failed;
    }
};

}  // namespace

// Every test gets a new, empty temporary folder and starts without a settings file, so neither
// files nor a stored list pass from one test to the next.
class MainWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir* folder_ = nullptr;

private slots:
    void init() {
        // The settings file lies outside folder_ and would outlive the test that wrote it.
        QFile::remove(SettingsFile());
        folder_ = new QTemporaryDir;
        QVERIFY(folder_->isValid());
    }

    void cleanup() {
        // Deleting the QTemporaryDir also deletes the folder with everything the test and its runs
        // left in it.
        delete folder_;
        folder_ = nullptr;
    }

    void stateRightAfterStart() {
        Program p;
        MainWindow& w = p.mainWindow;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("Quillow 1.1"));
        QCOMPARE(w.size(), QSize(413, 292));
        // Equal minimum and maximum sizes are what keep the window from being resized.
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QVERIFY(!(w.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(Child<FolderEdit>(w, "folderEdit")->text().isEmpty());
        // The folder box is empty at the start, and an empty text names no folder, so there is
        // nothing to run on yet.
        QVERIFY(!Child<FlatButton>(w, "startButton")->isEnabled());
        QVERIFY(Child<CaptionlessRadio>(w, "transliterateChoice")->isChecked());
        QVERIFY(!Child<CaptionlessRadio>(w, "tagsChoice")->isChecked());
        // This asks the window for its own focus widget, which is set even if the window is not
        // the active one. QApplication::focusWidget() would need it to be active.
        QCOMPARE(w.focusWidget(),
                 static_cast<QWidget*>(Child<CaptionlessRadio>(w, "transliterateChoice")));
        // isHidden() tells whether the widget itself is hidden, whatever the state of its parents.
        QVERIFY(Child<QLabel>(w, "statusLabel")->isHidden());
        QVERIFY(Child<FlatGauge>(w, "progressGauge")->isHidden());
        QCOMPARE(Child<ExtensionBox>(w, "extensionBox")->currentText(), QStringLiteral("mp3"));
        QStringList items;
        for (int i = 0; i < Child<ExtensionBox>(w, "extensionBox")->count(); ++i) {
            items << Child<ExtensionBox>(w, "extensionBox")->itemText(i);
        }
        QCOMPARE(items, QStringList({"mp3", "wma", "wav"}));
        QVERIFY(!p.questionDialog->isVisible());
        QCOMPARE(Child<FlatButton>(w, "startButton")->text(), QStringLiteral("Запустить"));
        QCOMPARE(Child<LinkLabel>(w, "contactLink")->link(),
                 QStringLiteral("mailto:info@quillow.example"));
        QCOMPARE(Child<LinkLabel>(w, "contactLink")->text(),
                 QStringLiteral("info@quillow.example"));
        // The interval is in milliseconds. The timer looks at the folder again five times a
        // second, besides the file system watches that startButtonNoticesFileSystemChanges tests
        // alone.
        QCOMPARE(Child<QTimer>(w, "folderCheckTimer")->interval(), 200);
        QVERIFY(Child<QTimer>(w, "folderCheckTimer")->isActive());
    }

    // Each named control where the layout puts it.
    void controlsSitInTheirPlaces_data() {
        // QTest calls a function with the _data suffix first and then runs the test of the same
        // name once for each row.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        // The background ends at 114 + 306 = 420 and 298, beyond the window's 413 by 292, so its
        // right and lower edges are clipped.
        QTest::newRow("background") << "background" << QRect(114, 0, 306, 298);
        QTest::newRow("progressGauge") << "progressGauge" << QRect(5, 252, 101, 24);
        QTest::newRow("iconPicture") << "iconPicture" << QRect(7, 9, 32, 32);
        QTest::newRow("transliterateChoice") << "transliterateChoice" << QRect(133, 121, 17, 25);
        QTest::newRow("tagsChoice") << "tagsChoice" << QRect(133, 172, 17, 25);
        QTest::newRow("folderEdit") << "folderEdit" << QRect(133, 29, 260, 21);
        QTest::newRow("startButton") << "startButton" << QRect(133, 251, 260, 26);
        QTest::newRow("extensionBox") << "extensionBox" << QRect(284, 58, 109, 21);
    }

    void controlsSitInTheirPlaces() {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        Program p;
        // The lookup goes by object name, so renaming a control in the window fails here on the
        // null check and not on the geometry.
        QWidget* control = p.mainWindow.findChild<QWidget*>(name);
        QVERIFY(control != nullptr);
        QCOMPARE(control->geometry(), place);
    }

    // Labels start where the layout puts them and show their whole text:
    // inside the window, and the panel's texts inside the panel.
    void labelsStartInPlaceAndTheirTextsFit_data() {
        // The second column holds only the corner: a label's size depends on the font, so the test
        // checks it against the size hint and not against fixed numbers.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPoint>("corner");
        QTest::newRow("transliterateLabel") << "transliterateLabel" << QPoint(168, 127);
        QTest::newRow("tagsLabel") << "tagsLabel" << QPoint(168, 178);
        QTest::newRow("folderCaption") << "folderCaption" << QPoint(133, 11);
        QTest::newRow("actionCaption") << "actionCaption" << QPoint(133, 104);
        QTest::newRow("extensionCaption") << "extensionCaption" << QPoint(133, 63);
        QTest::newRow("descriptionLabel") << "descriptionLabel" << QPoint(7, 82);
        QTest::newRow("programNameLabel") << "programNameLabel" << QPoint(7, 49);
        QTest::newRow("contactLink") << "contactLink" << QPoint(7, 180);
        QTest::newRow("statusLabel") << "statusLabel" << QPoint(6, 237);
    }

    void labelsStartInPlaceAndTheirTextsFit() {
        QFETCH(QString, name);
        QFETCH(QPoint, corner);
        Program p;
        MainWindow& w = p.mainWindow;
        auto* label = w.findChild<QLabel*>(name);
        QVERIFY(label != nullptr);
        QCOMPARE(label->pos(), corner);
        // sizeHint() is the room the text needs in the current font, so a narrower label would cut
        // its text.
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
        // Labels that start left of 112 belong to the panel and must end there: descriptionLabel
        // at 7 has 105 pixels. The others have the window's width of 413, which leaves 245 for
        // transliterateLabel at 168.
        const int limit = corner.x() < 112 ? 112 : w.width();
        QVERIFY2(label->x() + label->sizeHint().width() <= limit, qPrintable(label->text()));
        // This caption shares its row with the extension box. It starts at 133 and the box at 284,
        // so its text must stay under 151 pixels.
        if (name == QStringLiteral("extensionCaption")) {
            QVERIFY(label->x() + label->sizeHint().width() <
                    Child<ExtensionBox>(w, "extensionBox")->x());
        }
    }

    // The panel, its three rings and the etched lines, unnamed, in creation order.
    void decorationsInCreationOrder() {
        Program p;
        QList<QRect> shapes;
        QList<QRect> lines;
        // children() holds the direct children in the order they were added, as long as none is
        // raised or lowered, and later ones are painted over earlier ones. The lists below
        // therefore fix the painting order too. Children of other kinds, timers among them, fail
        // both casts and are skipped.
        for (QObject* child : p.mainWindow.children()) {
            if (auto* shape = dynamic_cast<ShapeWidget*>(child)) {
                shapes << shape->geometry();
                QVERIFY(shape->objectName().isEmpty());
            } else if (auto* line = dynamic_cast<EtchedLine*>(child)) {
                lines << line->geometry();
            }
        }
        // The extra parentheses keep the preprocessor from splitting the braced list into several
        // macro arguments at its commas.
        QCOMPARE(shapes, (QList<QRect>{{-8, -8, 121, 310},
                                       {40, 227, 169, 129},
                                       {20, 209, 193, 150},
                                       {57, 240, 169, 129}}));
        QCOMPARE(lines,
                 (QList<QRect>{{112, -8, 50, 303}, {133, 83, 260, 10}, {133, 223, 260, 10}}));
    }

    void tabOrderAndFocusRules() {
        Program p;
        MainWindow& w = p.mainWindow;
        // Key events move the focus only in an active window, so this waits for more than
        // exposure.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(QApplication::focusWidget(),
                 static_cast<QWidget*>(Child<CaptionlessRadio>(w, "transliterateChoice")));
        QVERIFY(Child<CaptionlessRadio>(w, "transliterateChoice")
                    ->isChecked());  // focus does not select, and it was selected anyway
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(),
                 static_cast<QWidget*>(Child<FolderEdit>(w, "folderEdit")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(),
                 static_cast<QWidget*>(Child<ExtensionBox>(w, "extensionBox")));
        // The third Tab wraps round to the radio button. The start button is passed over because
        // its policy is ClickFocus, which the last line of the test checks.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(),
                 static_cast<QWidget*>(Child<CaptionlessRadio>(w, "transliterateChoice")));
        // With the tags action selected, Tab reaches it instead of the first one.
        Child<CaptionlessRadio>(w, "tagsChoice")->setChecked(true);
        // The focus goes back to the last stop before the wrap, so that the next Tab shows which
        // of the two radio buttons is reached.
        Child<ExtensionBox>(w, "extensionBox")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(),
                 static_cast<QWidget*>(Child<CaptionlessRadio>(w, "tagsChoice")));
        QCOMPARE(Child<FlatButton>(w, "startButton")->focusPolicy(), Qt::ClickFocus);
    }

    void startButtonFollowsTheFolderText() {
        Program p;
        MainWindow& w = p.mainWindow;
        const QString dir = folder_->filePath(QStringLiteral("music"));
        QVERIFY(QDir().mkpath(dir));
        WriteFile(folder_->filePath(QStringLiteral("song.mp3")));
        // The working folder belongs to the whole process. It is set for the case "music", which
        // exists only relative to folder_.
        QDir::setCurrent(folder_->path());
        struct Case {
            QString text;
            bool enabled;
        };
        // Existing is not enough, since song.mp3 exists and must leave the button disabled. A
        // trailing separator does no harm. The leading blank makes the path a relative one that
        // names nothing.
        const Case cases[] = {
            {dir, true},
            {folder_->filePath(QStringLiteral("song.mp3")), false},
            {folder_->filePath(QStringLiteral("missing")), false},
            {dir + QLatin1Char('/'), true},
            {QString(), false},
            {QStringLiteral("music"), true},     // relative to the working folder
            {QStringLiteral(" ") + dir, false},  // nothing is trimmed
            {QStringLiteral("/"), true},
        };
        for (const Case& c : cases) {
            Child<FolderEdit>(w, "folderEdit")
                ->setText(c.text);  // followed at once, before any tick
            // No events are processed between setText and this check, so neither the timer nor a
            // watch can have helped.
            QVERIFY2(Child<FlatButton>(w, "startButton")->isEnabled() == c.enabled,
                     qPrintable(c.text));
        }
    }

    void startButtonNoticesFileSystemChanges() {
        Program p;
        MainWindow& w = p.mainWindow;
        // Without the slow safety timer: the watches along the path must report.
        Child<QTimer>(w, "folderCheckTimer")->stop();
        const QString base = folder_->path();
        // Neither a nor b exists yet, so the first report must come from a folder further up the
        // path.
        const QString deep = base + QStringLiteral("/a/b");
        Child<FolderEdit>(w, "folderEdit")->setText(deep);
        QVERIFY(!Child<FlatButton>(w, "startButton")->isEnabled());
        // The two levels are made one after the other. The button may turn on only when the second
        // exists, so creating a must lead on to noticing b.
        QVERIFY(QDir().mkdir(base + QStringLiteral("/a")));
        QVERIFY(QDir().mkdir(deep));
        // The macro keeps processing events for up to five seconds while it repeats the check.
        // Watch reports arrive as events, and a plain QVERIFY would look before they are
        // delivered.
        QTRY_VERIFY_WITH_TIMEOUT(Child<FlatButton>(w, "startButton")->isEnabled(), 5000);
        // Renaming a folder above it, then bringing it back.
        QVERIFY(QDir().rename(base + QStringLiteral("/a"), base + QStringLiteral("/c")));
        QTRY_VERIFY_WITH_TIMEOUT(!Child<FlatButton>(w, "startButton")->isEnabled(), 5000);
        QVERIFY(QDir().rename(base + QStringLiteral("/c"), base + QStringLiteral("/a")));
        QTRY_VERIFY_WITH_TIMEOUT(Child<FlatButton>(w, "startButton")->isEnabled(), 5000);
        // Replaced by a file of the same name.
        QVERIFY(QDir().rmdir(deep));
        // The path exists again, but as a file, so a check for mere existence would leave the
        // button enabled.
        WriteFile(deep);
        QTRY_VERIFY_WITH_TIMEOUT(!Child<FlatButton>(w, "startButton")->isEnabled(), 5000);
        QVERIFY(QFile::remove(deep));
        QVERIFY(QDir().mkdir(deep));
        QTRY_VERIFY_WITH_TIMEOUT(Child<FlatButton>(w, "startButton")->isEnabled(), 5000);
    }

    void trailingSeparatorIsRemovedAndWrittenBack() {
        Program p;
        MainWindow& w = p.mainWindow;
        const QString dir = folder_->path();
        WriteFile(dir + QStringLiteral("/ветер.mp3"));
        struct Case {
            QString typed;
            QString after;
        };
        // One separator is removed and no more, so "//" leaves "/" at the end. A text without one
        // comes back unchanged.
        const Case cases[] = {
            {dir + QStringLiteral("/"), dir},
            {dir + QStringLiteral("//"), dir + QStringLiteral("/")},
            {dir, dir},
        };
        for (const Case& c : cases) {
            Child<FolderEdit>(w, "folderEdit")->setText(c.typed);
            // The run is finished when the click returns, so the text can be compared at once. The
            // first round renames ветер.mp3 to veter.mp3; the later rounds find a name that is
            // already Latin and leave it.
            QTest::mouseClick(Child<FlatButton>(w, "startButton"), Qt::LeftButton);
            QCOMPARE(Child<FolderEdit>(w, "folderEdit")->text(), c.after);
        }
        QCOMPARE(Names(dir), QStringList({"veter.mp3"}));
    }

    // A folder whose name is not UTF-8 ("Музыка" in windows-1251, as old
    // disks hold it) is addressed by its exact bytes: the start button
    // follows it, a run renames inside it, and the box shows a replacement
    // sign for each byte it cannot read.
    void folderNameThatIsNotUtf8Works() {
        const std::string folder = toCore(folder_->path()) + "/\xcc\xf3\xe7\xfb\xea\xe0";
        // Qt's own file names cannot hold such a name: made by its bytes.
        QVERIFY(::mkdir(folder.c_str(), 0755) == 0);
        std::ofstream(folder + "/ветер.mp3") << "audio";

        Program p;
        MainWindow& w = p.mainWindow;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* box = Child<FolderEdit>(w, "folderEdit");
        // fromCore keeps the bytes that are not UTF-8 in the QString in a form that toCore turns
        // back into the same bytes. The comparison after the run depends on this round trip. The
        // added separator gives the run something to strip.
        box->setText(fromCore(folder + "/"));
        QVERIFY(Child<FlatButton>(w, "startButton")->isEnabled());
        QTest::mouseClick(Child<FlatButton>(w, "startButton"), Qt::LeftButton);
        QCOMPARE(toCore(box->text()), folder);  // the trailing separator went, the bytes stayed
        QCOMPARE(Child<QLabel>(w, "statusLabel")->text(), QStringLiteral("Файлов:  1/1"));
        std::error_code error;
        // The overload with an error code reports a failure as false and does not throw.
        QVERIFY(std::filesystem::exists(folder + "/veter.mp3", error));

        // Shown as the same text with U+FFFD for each kept byte.
        const QString kept = box->text();
        // The box is painted once with the kept bytes and once with the text from forDisplay, and
        // both pictures must be equal. This tests what is drawn, while text() goes on holding the
        // exact bytes.
        const QImage withKeptBytes = box->grab().toImage();
        box->setText(forDisplay(kept));
        QVERIFY(box->text().contains(QChar(QChar::ReplacementCharacter)));
        QCOMPARE(withKeptBytes, box->grab().toImage());
        // The displayed text names no existing folder, so the real one is put back.
        box->setText(kept);
    }

    void transliterationRunWithAnErrorBox() {
        Program p;
        MainWindow& w = p.mainWindow;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString dir = folder_->path();
        // The first two names look alike, but one begins with a Latin a and the other with a
        // Cyrillic а. Four of the five files match mp3, as Zima.MP3 shows that case is ignored,
        // and the .txt file is not counted.
        for (const char* name : {"a.mp3", "а.mp3", "ветер.mp3", "Зима.MP3", "заметки.txt"}) {
            WriteFile(dir + QLatin1Char('/') + QString::fromUtf8(name));
        }
        // The recorder must be in place before the click, because the run opens its box while the
        // click is still being handled.
        BoxRecorder boxes;
        Child<FolderEdit>(w, "folderEdit")->setText(dir);
        QTest::mouseClick(Child<FlatButton>(w, "startButton"), Qt::LeftButton);

        // The Cyrillic "а.mp3" would become the existing Latin "a.mp3".
        QCOMPARE(boxes.boxes.size(), size_t(1));
        const auto& box = boxes.boxes[0];
        QCOMPARE(box.title, QStringLiteral("а.mp3 - ошибка переименования файла."));
        QCOMPARE(box.text,
                 QStringLiteral("Файл а.mp3 невозможно переименовать. Возможно это вызвано "
                                "тем, что он открыт каким-либо приложением и(или) "
                                "недоступен для записи."));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, 1);
        QVERIFY(box.modal);

        // The refused file keeps its Cyrillic name and the existing a.mp3 is not overwritten. The
        // other files are renamed all the same.
        QCOMPARE(Names(dir),
                 QStringList({"Zima.MP3", "a.mp3", "veter.mp3", "а.mp3", "заметки.txt"}));
        QVERIFY(Child<QLabel>(w, "statusLabel")->isVisible());
        QVERIFY(Child<FlatGauge>(w, "progressGauge")->isVisible());
        // The file that could not be renamed is counted as done too, so the run still ends at 4/4
        // and the gauge at 100.
        QCOMPARE(Child<QLabel>(w, "statusLabel")->text(), QStringLiteral("Файлов:  4/4"));
        // The label has no layout to fit it to its text, so its size must follow each change of
        // the status text.
        QCOMPARE(Child<QLabel>(w, "statusLabel")->size(),
                 Child<QLabel>(w, "statusLabel")->sizeHint());
        QCOMPARE(Child<FlatGauge>(w, "progressGauge")->value(), 100);
    }

    void runOverAFolderWithoutMatchesHidesTheStatus() {
        Program p;
        MainWindow& w = p.mainWindow;
        // Status and gauge are hidden at the start anyway. Showing them first proves that the run
        // hides them.
        w.SetStatusVisible(true);
        Child<FolderEdit>(w, "folderEdit")->setText(folder_->path());
        QTest::mouseClick(Child<FlatButton>(w, "startButton"), Qt::LeftButton);
        QVERIFY(Child<QLabel>(w, "statusLabel")->isHidden());
        QVERIFY(Child<FlatGauge>(w, "progressGauge")->isHidden());
        // The text is still set to 0/0, although the label that holds it is hidden.
        QCOMPARE(Child<QLabel>(w, "statusLabel")->text(), QStringLiteral("Файлов:  0/0"));
    }

    void tagRunAsksWhenTagsDisagree() {
        Program p;
        MainWindow& w = p.mainWindow;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString dir = folder_->path();
        // The six files cover the separate outcomes: one and two have tags that disagree, three
        // and five carry the same single tag, four has none, and six has two tags that agree and
        // so raises no question.
        WriteFile(dir + "/one.mp3",
                  Id3v23("Artist2", "Title2") + "audio" + Id3v1("Artist1", "Title1"));
        WriteFile(dir + "/two.mp3", Id3v23("Band2", "Song2") + "audio" + Id3v1("Band1", "Song1"));
        WriteFile(dir + "/three.mp3", QByteArray("audio") + Id3v1("Solo", "Tune"));
        WriteFile(dir + "/four.mp3", "no tags at all");
        WriteFile(dir + "/five.mp3", QByteArray("audio") + Id3v1("Solo", "Tune"));
        WriteFile(dir + "/six.mp3", Id3v23("Same", "Name") + "audio" + Id3v1("Same", "Name"));

        // The mode is chosen through the label and not the radio button, so the click on the text
        // is tested along the way.
        QTest::mouseClick(Child<ClickLabel>(w, "tagsLabel"), Qt::LeftButton);
        QVERIFY(Child<CaptionlessRadio>(w, "tagsChoice")->isChecked());
        // Both helpers must exist before the start button is clicked, because the click does not
        // return until the run and its questions are over.
        QuestionAnswerer answerer({{"one.mp3", 1}, {"two.mp3", 2}});
        BoxRecorder boxes;
        Child<FolderEdit>(w, "folderEdit")->setText(dir);
        QTest::mouseClick(Child<FlatButton>(w, "startButton"), Qt::LeftButton);

        // The question is put only for the two files whose tags differ, and in the order of their
        // names.
        QCOMPARE(answerer.asked, QStringList({"one.mp3", "two.mp3"}));
        QVERIFY(answerer.startedWithTwo);
        QCOMPARE(answerer.lines[0],
                 QStringList({"Исполнитель:     Artist1", "Название:           Title1",
                              "Исполнитель:     Artist2", "Название:           Title2"}));
        // "five.mp3" comes before "three.mp3" and takes the name both tags give.
        QCOMPARE(boxes.boxes.size(), size_t(1));
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("three.mp3 - ошибка переименования файла."));
        // one.mp3 was answered with version 1 and the close box, two.mp3 with version 2 and OK.
        // four.mp3 has no tag to take a name from and keeps its own, yet it is counted in the 6/6.
        QCOMPARE(Names(dir),
                 QStringList({"Artist1 - Title1.mp3", "Band2 - Song2.mp3", "Same - Name.mp3",
                              "Solo - Tune.mp3", "four.mp3", "three.mp3"}));
        QCOMPARE(Child<QLabel>(w, "statusLabel")->text(), QStringLiteral("Файлов:  6/6"));
    }

    // Files of other containers, the extension typed: a WAV whose LIST-INFO
    // and id3 chunk differ is asked about in the words for its two tags.
    void tagRunOverTypedExtension() {
        Program p;
        MainWindow& w = p.mainWindow;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString dir = folder_->path();
        // The macro is a string literal set by the build, joined here with the folder name at
        // compile time. The files are copied because the run renames what it works on.
        const QString fixtures = QStringLiteral(QUILLOW_TAG_FIXTURES "/containers/");
        for (const char* name : {"wav-info-and-id3.wav", "wav-info-utf8.wav", "flac-mutagen.flac"})
            QVERIFY(QFile::copy(fixtures + name, dir + "/" + name));

        QTest::mouseClick(Child<ClickLabel>(w, "tagsLabel"), Qt::LeftButton);
        auto* box = Child<ExtensionBox>(w, "extensionBox");
        box->setFocus();
        // The box already shows mp3. Typing over the selected text replaces it, where typing
        // behind it would meet the three-character limit.
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), QStringLiteral("wav"));
        QCOMPARE(box->currentText(), QStringLiteral("wav"));
        // The answer 1 takes the first choice, which for this file is the RIFF INFO tag and not an
        // ID3 version 1 tag.
        QuestionAnswerer answerer({{"wav-info-and-id3.wav", 1}});
        Child<FolderEdit>(w, "folderEdit")->setText(dir);
        QTest::mouseClick(Child<FlatButton>(w, "startButton"), Qt::LeftButton);

        QCOMPARE(answerer.asked, QStringList({"wav-info-and-id3.wav"}));
        // The captions are compared with their leading and trailing blanks, which are part of the
        // texts.
        QCOMPARE(answerer.tags[0],
                 QStringList({QStringLiteral("У данного файла есть два тэга с разными данными.\n"
                                             "Выберите тэг для переименования данного\nфайла."),
                              QStringLiteral("  RIFF INFO: "),
                              QStringLiteral("  ID3-тэги, версия 2.x: ")}));
        // The name from the second file's tag stays Cyrillic, so the tag mode does not
        // transliterate. The FLAC file does not match the typed wav and is left alone.
        QCOMPARE(Names(dir), QStringList({"Info Band - Info Song.wav", "flac-mutagen.flac",
                                          "Ветер - Песня.wav"}));
    }

    void labelsSelectTheirActions() {
        Program p;
        MainWindow& w = p.mainWindow;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::mouseClick(Child<ClickLabel>(w, "tagsLabel"), Qt::LeftButton);
        QVERIFY(Child<CaptionlessRadio>(w, "tagsChoice")->isChecked() &&
                !Child<CaptionlessRadio>(w, "transliterateChoice")->isChecked());
        // A second click on the same label must leave the choice as it is and not switch it off.
        QTest::mouseClick(Child<ClickLabel>(w, "tagsLabel"), Qt::LeftButton);
        QVERIFY(Child<CaptionlessRadio>(w, "tagsChoice")->isChecked() &&
                !Child<CaptionlessRadio>(w, "transliterateChoice")->isChecked());
        QTest::mouseClick(Child<ClickLabel>(w, "transliterateLabel"), Qt::LeftButton);
        QVERIFY(Child<CaptionlessRadio>(w, "transliterateChoice")->isChecked() &&
                !Child<CaptionlessRadio>(w, "tagsChoice")->isChecked());
        QTest::mouseClick(Child<CaptionlessRadio>(w, "tagsChoice"), Qt::LeftButton);
        QVERIFY(Child<CaptionlessRadio>(w, "tagsChoice")->isChecked());
        QTest::mouseClick(Child<CaptionlessRadio>(w, "tagsChoice"), Qt::LeftButton);
        QVERIFY(Child<CaptionlessRadio>(w, "tagsChoice")->isChecked() &&
                !Child<CaptionlessRadio>(w, "transliterateChoice")->isChecked());
        // The dialog's pair is a group of its own.
        QVERIFY(Child<CaptionRadio>(*p.questionDialog, "version2Choice")->isChecked());
        QTest::mouseClick(Child<CaptionlessRadio>(w, "transliterateChoice"), Qt::LeftButton);
        QVERIFY(Child<CaptionRadio>(*p.questionDialog, "version2Choice")->isChecked());
    }

    void progressAndStatusThroughTheRunView() {
        Program p;
        MainWindow& w = p.mainWindow;
        // Values outside 0 to 100 are brought to the nearer end: 150 shows as 100 % and -5 as 0 %.
        w.SetProgress(150);
        QCOMPARE(Child<FlatGauge>(w, "progressGauge")->text(), QStringLiteral("100 %"));
        w.SetProgress(-5);
        QCOMPARE(Child<FlatGauge>(w, "progressGauge")->text(), QStringLiteral("0 %"));
        w.SetStatusText("Файлов:  12/300");
        QCOMPARE(Child<QLabel>(w, "statusLabel")->text(), QStringLiteral("Файлов:  12/300"));
        // The new text is longer than the old one and the label must grow with it at once, before
        // the window is painted again.
        QCOMPARE(Child<QLabel>(w, "statusLabel")->size(),
                 Child<QLabel>(w, "statusLabel")->sizeHint());
        w.SetStatusVisible(true);
        // One call switches the label and the gauge together, in both directions.
        QVERIFY(Child<QLabel>(w, "statusLabel")->isVisible() &&
                Child<FlatGauge>(w, "progressGauge")->isVisible());
        w.SetStatusVisible(false);
        QVERIFY(Child<QLabel>(w, "statusLabel")->isHidden() &&
                Child<FlatGauge>(w, "progressGauge")->isHidden());
    }

    void browsingSetsTheFolderAndRemembersTheHighlight() {
        Program p;
        MainWindow& w = p.mainWindow;
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The temporary path may lead through a symbolic link. The canonical form keeps the later
        // text comparisons from failing on two spellings of one folder.
        const QString dir = QDir(folder_->path()).canonicalPath();
        const QString inner = dir + QStringLiteral("/inner");
        QVERIFY(QDir().mkpath(inner));
        Child<FolderEdit>(w, "folderEdit")->setText(QStringLiteral("typed"));
        Child<FolderEdit>(w, "folderEdit")->setFocus();

        // Ctrl+O opens the browser; nothing is highlighted at the first browse.
        QString title;
        // The starting values are the opposite of what is expected. If the handler never got to
        // its assignments, the checks below would fail and not pass by chance.
        QString highlightedAtStart = QStringLiteral("unset");
        bool okAtStart = true;
        // The handler is set up before the browser opens, because the key press does not return
        // while the modal window is up. It runs inside that window's event loop, and the flag
        // returned here tells afterwards whether it ran at all.
        auto first = AnswerNextModal([&](QWidget* modal) {
            auto* browser = qobject_cast<quillow::ui::FolderBrowser*>(modal);
            QVERIFY(browser != nullptr);
            title = browser->windowTitle();
            highlightedAtStart = browser->highlightedPath();
            okAtStart = browser->okButton()->isEnabled();
            // Highlighting a folder is what enables OK, which was disabled while nothing was
            // highlighted.
            browser->highlight(inner);
            QVERIFY(browser->okButton()->isEnabled());
            QCOMPARE(browser->statusLine()->text(), inner);
            browser->okButton()->click();
        });
        QTest::keyClick(Child<FolderEdit>(w, "folderEdit"), Qt::Key_O, Qt::ControlModifier);
        QVERIFY(*first);
        QCOMPARE(title, QStringLiteral("Выберите папку с файлами"));
        QCOMPARE(highlightedAtStart, QString());
        QVERIFY(!okAtStart);
        // The chosen folder replaces the word "typed" in the box.
        QCOMPARE(Child<FolderEdit>(w, "folderEdit")->text(), QDir::toNativeSeparators(inner));
        // The focus was in the folder box before the key press. After browsing it goes to the
        // selected action.
        QCOMPARE(w.focusWidget(),
                 static_cast<QWidget*>(Child<CaptionlessRadio>(w, "transliterateChoice")));
        QVERIFY(Child<CaptionlessRadio>(w, "transliterateChoice")->isChecked());

        // Cancel leaves the text; the next browse starts on the last highlight,
        // not on the box's text.
        Child<FolderEdit>(w, "folderEdit")->setText(dir);
        QString preselected;
        auto second = AnswerNextModal([&](QWidget* modal) {
            auto* browser = qobject_cast<quillow::ui::FolderBrowser*>(modal);
            QVERIFY(browser != nullptr);
            preselected = browser->highlightedPath();
            // The root is highlighted and then the browser is cancelled, so that remembering the
            // highlight can be told apart from taking over the choice.
            browser->highlight(QStringLiteral("/"));
            browser->reject();
        });
        Child<FolderEdit>(w, "folderEdit")->setFocus();
        // The folder box carries a single action, its browse button. Triggering it takes the same
        // way as Ctrl+O.
        const auto buttons = Child<FolderEdit>(w, "folderEdit")->actions();
        QCOMPARE(buttons.size(), 1);
        buttons[0]->trigger();
        QVERIFY(*second);
        // The box held dir at this point, so the preselected inner can only come from the first
        // browse.
        QCOMPARE(preselected, QDir::toNativeSeparators(inner));
        QCOMPARE(Child<FolderEdit>(w, "folderEdit")->text(), dir);
        QCOMPARE(w.focusWidget(),
                 static_cast<QWidget*>(Child<CaptionlessRadio>(w, "transliterateChoice")));
        // A cancelled browse still moves the remembered folder, although the text in the box
        // stays.
        QCOMPARE(w.lastBrowsedFolder(), QStringLiteral("/"));

        // The root keeps its separator when chosen.
        auto third = AnswerNextModal([&](QWidget* modal) {
            auto* browser = qobject_cast<quillow::ui::FolderBrowser*>(modal);
            QVERIFY(browser != nullptr);
            // Nothing is highlighted here by hand. OK can be clicked because the root from the
            // cancelled browse is preselected.
            browser->okButton()->click();
        });
        buttons[0]->trigger();
        QVERIFY(*third);
        QCOMPARE(Child<FolderEdit>(w, "folderEdit")->text(), QStringLiteral("/"));
    }

    void closingStoresTheListOnce() {
        // The store is declared outside the block because the window uses it until it is
        // destroyed.
        WatchingStore store;
        {
            Program p(&store);
            QVERIFY(QTest::qWaitForWindowExposed(&p.mainWindow));
            QVERIFY(p.mainWindow.close());
        }
        // The count is read after the program is gone, so a second write on destruction would show
        // up as well.
        QCOMPARE(store.stores, 1);
        QCOMPARE(store.stored, QStringLiteral("mp3\r\nwma\r\nwav\r\n"));
    }

    void aFailureToStoreIsShownAndTheProgramStillEnds() {
        FailingStore store;
        Program p(&store);
        QVERIFY(QTest::qWaitForWindowExposed(&p.mainWindow));
        // The recorder starts only now, so the one box it finds belongs to the closing and not to
        // the start.
        BoxRecorder boxes;
        // close() returning true means that the failure did not hold the window open.
        QVERIFY(p.mainWindow.close());
        QCOMPARE(boxes.boxes.size(), size_t(1));
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("Quillow"));
        QCOMPARE(boxes.boxes[0].text, QStringLiteral("Failed to set data for 'Extensions'"));
        QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
        QVERIFY(!p.mainWindow.isVisible());
    }

    void firstCloseStoresTheLayoutList() {
        // init() removed the file, so its presence later proves that closing created it, even
        // though the list was not changed.
        QVERIFY(!QFile::exists(SettingsFile()));
        {
            Program p;
            QVERIFY(QTest::qWaitForWindowExposed(&p.mainWindow));
            p.mainWindow.close();
        }
        QVERIFY(QFile::exists(SettingsFile()));
        QVERIFY(SettingsFile().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                           QStringLiteral("Brantmere"), QStringLiteral("Quillow"));
        const QVariant value = settings.value(QStringLiteral("1.1/Extensions"));
        // The type matters as much as the text: at the next start a value of another type is
        // answered with an error box and the default list.
        QCOMPARE(value.typeId(), int(QMetaType::QString));
        QCOMPARE(value.toString().toUtf8(), QByteArray("mp3\r\nwma\r\nwav\r\n"));
        // No other key may appear, such as the folder or the window's position.
        QCOMPARE(settings.allKeys(), QStringList({"1.1/Extensions"}));
        // On Linux the value is a line of the configuration file, CR and LF escaped.
        QFile file(SettingsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The group before the slash becomes the section [1.1]. The doubled backslashes in the
        // literal stand for single ones in the file, where CR and LF are written as \r and \n so
        // that the value stays on one line.
        QCOMPARE(file.readAll(), QByteArray("[1.1]\nExtensions=mp3\\r\\nwma\\r\\nwav\\r\\n\n"));
    }
};

QUILLOW_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
