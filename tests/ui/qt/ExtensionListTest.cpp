// The remembered extension list in the Qt window: loading at start, storing
// at close, and the extension box's typing rules.
#include <chrono>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QSessionManager>
#include <QSettings>
#include <QTemporaryDir>

#include "ExtensionList.h"
#include "TestSupport.h"
#include "Widgets.h"
#include "MainWindow.h"
#include "TagVersionDialog.h"

using quillow::test::BoxRecorder;
using quillow::test::Child;
using quillow::test::Items;
using quillow::test::kLayoutItems;
using quillow::test::Program;
using namespace quillow::ui;

namespace {

// Returned by value although QSettings cannot be copied: the object is built in the caller's
// place. Each call opens the settings anew, and the object's end writes what was set through it.
QSettings UserSettings() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Brantmere"),
                     QStringLiteral("Quillow"));
}

// Puts the focus into the extension box with its text highlighted, as Tab
// does (from the folder box's browse button).
void EnterBox(MainWindow& w) {
    // Focus starts on the browse button, so the one Tab that follows ends in the extension box.
    // The callers wait for an active window first, since QApplication::focusWidget() is null
    // without one. The QCOMPAREs return from this helper alone; the calling test is marked failed
    // but runs on.
    Child<FolderEdit>(w, "folderEdit")->browseButton()->setFocus();
    QTest::keyClick(Child<FolderEdit>(w, "folderEdit")->browseButton(), Qt::Key_Tab);
    // An editable QComboBox is the focus proxy of its own line edit, so the widget with the focus
    // is the box, not the edit inside it.
    QCOMPARE(QApplication::focusWidget(),
             static_cast<QWidget*>(Child<ExtensionBox>(w, "extensionBox")));
    QCOMPARE(Child<ExtensionBox>(w, "extensionBox")->lineEdit()->selectedText(),
             Child<ExtensionBox>(w, "extensionBox")->currentText());
}

// Leaves the box by Tab, a move to another control of the window. That is the moment a typed text
// is taken into the list, so tests that look for a new item call this first and check afterwards.
void Leave(MainWindow& w) {
    QTest::keyClick(Child<ExtensionBox>(w, "extensionBox")->lineEdit(), Qt::Key_Tab);
    QVERIFY(!Child<ExtensionBox>(w, "extensionBox")->hasFocus());
}

}  // namespace

// Qt Test runs the private slots one after another in the order they stand, with init() before
// each. The tests share no object, only the settings file on disk, and each builds its own Program
// to go through start and close.
class ExtensionListTest : public QObject {
    Q_OBJECT

private slots:
    // Without the file a window starts with the layout's list, which most tests here compare
    // against. A list stored by the test before would change those items.
    void init() { QFile::remove(UserSettings().fileName()); }

    // Stored items come first in their own order, then the layout's items not among them. With
    // "ogg" stored, the list is ogg, mp3, wma, wav, flac, opus, m4a: ogg is not repeated at its
    // layout place. The search for missing items ignores case, so "MP3" stands for mp3. Lines may
    // end in CR LF or LF, an empty line between others stays as an empty item, duplicates stay,
    // and text after a null character is not read.
    void storedListIsLoadedAtStart() {
        struct Case {
            QString stored;
            QStringList items;
        };
        // The stored items as they were, then the layout's they lack.
        const Case cases[] = {
            {"mp3\r\nwma\r\nwav\r\n", kLayoutItems},
            {"ogg\r\n", {"ogg", "mp3", "wma", "wav", "flac", "opus", "m4a"}},
            {"mp3\r\n\r\nwav", {"mp3", "", "wav", "wma", "flac", "ogg", "opus", "m4a"}},
            {"MP3\nwma\nOGG\n", {"MP3", "wma", "OGG", "wav", "flac", "opus", "m4a"}},
            {"", kLayoutItems},
            {QStringLiteral("aac\r\n") + QChar(0) + QStringLiteral("hidden\r\n"),
             QStringList{"aac"} + kLayoutItems},
            {"toolong\r\nmp3\r\nmp3\r\n",
             {"toolong", "mp3", "mp3", "wma", "wav", "flac", "ogg", "opus", "m4a"}},
        };
        for (const Case& c : cases) {
            {
                // The inner scope ends this object before the Program is built, so the value is
                // written out by the time the window reads it.
                QSettings settings = UserSettings();
                settings.setValue(QStringLiteral("1.1/Extensions"), c.stored);
            }
            // A new Program for each case, because the list is read at start. The next turn sets
            // the value again, so nothing from this window carries over.
            Program p;
            QCOMPARE(Items(Child<ExtensionBox>(p.mainWindow, "extensionBox")), c.items);
            // The text at start does not follow the first item: it is "mp3" where the list begins
            // with "ogg", and also where the stored item is spelled "MP3".
            QCOMPARE(Child<ExtensionBox>(p.mainWindow, "extensionBox")->currentText(),
                     QStringLiteral("mp3"));
        }
    }

    // A value that is not plain text gives one error box and is then ignored as a whole: even the
    // list form, which names mp3 and ogg, leaves the layout's items in their order.
    void valueOfAnotherTypeIsReportedAndTheLayoutStays() {
        struct Case {
            const char* name;
            QByteArray iniLine;
        };
        const Case cases[] = {
            {"list", "Extensions=mp3, ogg\n"},
            {"number", "Extensions=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n"},
            {"bytes", "Extensions=@ByteArray(mp3)\n"},
        };
        for (const Case& c : cases) {
            // The file is written by hand, since the case is about how QSettings reads a raw line:
            // an unquoted comma makes a string list, and the @ forms make values of other types.
            const QString path = UserSettings().fileName();
            // init() removes the file but does not make its folder, and QFile does not create
            // missing folders.
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("[1.1]\n" + c.iniLine);
            file.close();

            // Made before the Program, so that a box shown during start is already recorded and
            // answered.
            BoxRecorder boxes;
            Program p;
            QVERIFY(QTest::qWaitForWindowExposed(&p.mainWindow));
            // Checked before boxes[0] is read: on a failure QVERIFY2 leaves the test, so an empty
            // record is not indexed. The case's name tells which line of the file was at fault.
            QVERIFY2(boxes.boxes.size() == 1, c.name);
            QCOMPARE(boxes.boxes[0].title, QStringLiteral("Quillow"));
            QCOMPARE(boxes.boxes[0].text, QStringLiteral("Invalid data type for 'Extensions'"));
            QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
            QCOMPARE(Items(Child<ExtensionBox>(p.mainWindow, "extensionBox")), kLayoutItems);
            QCOMPARE(Child<ExtensionBox>(p.mainWindow, "extensionBox")->currentText(),
                     QStringLiteral("mp3"));
            QVERIFY(p.mainWindow.isVisible());
        }
    }

    // Typing completes to the first item that begins with the text, ignoring case and taking the
    // item's spelling. "W" gives wma, item 1, with "ma" highlighted so that the next key replaces
    // it. "A" then makes "wa", which only wav, item 2, begins with.
    void completionSelectsTheFirstMatchingItem() {
        Program p;
        MainWindow& w = p.mainWindow;
        QVERIFY(QTest::qWaitForWindowActive(&w));
        EnterBox(w);
        QLineEdit* edit = Child<ExtensionBox>(w, "extensionBox")->lineEdit();
        QTest::keyClick(edit, Qt::Key_W, Qt::ShiftModifier);  // "W"
        QCOMPARE(edit->text(), QStringLiteral("wma"));
        QCOMPARE(edit->selectedText(), QStringLiteral("ma"));
        QCOMPARE(Child<ExtensionBox>(w, "extensionBox")->currentIndex(), 1);
        QTest::keyClicks(edit, QStringLiteral("AV"));
        QCOMPARE(edit->text(), QStringLiteral("wav"));
        QCOMPARE(Child<ExtensionBox>(w, "extensionBox")->currentIndex(), 2);
        Leave(w);
        QCOMPARE(Items(Child<ExtensionBox>(w, "extensionBox")), kLayoutItems);
        QCOMPARE(Child<ExtensionBox>(w, "extensionBox")->currentText(), QStringLiteral("wav"));
        // The fixed entry completes as an item does, and is never added.
        EnterBox(w);
        // Two letters are typed, so the completed rest begins at the third: "е аудиофайлы" is
        // highlighted.
        quillow::test::TypeText(edit, QStringLiteral("Вс"));
        QCOMPARE(edit->text(), QStringLiteral("все аудиофайлы"));
        QCOMPARE(edit->selectedText(), QStringLiteral("е аудиофайлы"));
        Leave(w);
        QCOMPARE(Items(Child<ExtensionBox>(w, "extensionBox")), kLayoutItems);
        // The layout's seven items take indexes 0 to 6 and the fixed entry follows at 7. Items()
        // leaves that entry out, which is why the list above still equals kLayoutItems while the
        // entry is chosen.
        QCOMPARE(Child<ExtensionBox>(w, "extensionBox")->currentIndex(),
                 static_cast<int>(kLayoutItems.size()));
    }

    // An item of four letters is neither cut when chosen nor when completed: "f" gives "flac" with
    // "lac" highlighted. Leaving the box with it adds no second flac.
    void longerStoredItemsAreShownWhole() {
        {
            QSettings settings = UserSettings();
            settings.setValue(QStringLiteral("1.1/Extensions"), QStringLiteral("mp3\r\nflac\r\n"));
        }
        Program p;
        MainWindow& w = p.mainWindow;
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Index 1 is flac here because the stored order, mp3 then flac, comes before the layout's.
        Child<ExtensionBox>(w, "extensionBox")->setCurrentIndex(1);
        QCOMPARE(Child<ExtensionBox>(w, "extensionBox")->currentText(), QStringLiteral("flac"));
        EnterBox(w);
        QTest::keyClicks(Child<ExtensionBox>(w, "extensionBox")->lineEdit(), QStringLiteral("f"));
        QCOMPARE(Child<ExtensionBox>(w, "extensionBox")->currentText(), QStringLiteral("flac"));
        QCOMPARE(Child<ExtensionBox>(w, "extensionBox")->lineEdit()->selectedText(),
                 QStringLiteral("lac"));
        Leave(w);
        QCOMPARE(Items(Child<ExtensionBox>(w, "extensionBox")),
                 QStringList({"mp3", "flac", "wma", "wav", "ogg", "opus", "m4a"}));
    }

    void aSeventeenthCharacterIsRefused() {
        Program p;
        MainWindow& w = p.mainWindow;
        QVERIFY(QTest::qWaitForWindowActive(&w));
        EnterBox(w);
        QLineEdit* edit = Child<ExtensionBox>(w, "extensionBox")->lineEdit();
        // The first sixteen characters, "xyz" and then "a" to "m", fill the box and the "q" after
        // them is refused. No item begins with "x", so completion does not alter the text.
        QTest::keyClicks(edit, QStringLiteral("xyzabcdefghijklmq"));
        QCOMPARE(edit->text(), QStringLiteral("xyzabcdefghijklm"));
        // Over a highlighted part a character is taken.
        edit->setSelection(1, 15);
        // Fifteen of the sixteen characters are highlighted and go as the "q" comes in, leaving
        // "x" and "q". The limit counts the text that results, not the text before the key.
        QTest::keyClicks(edit, QStringLiteral("q"));
        QCOMPARE(edit->text(), QStringLiteral("xq"));
        // A paste is cut to the limit.
        edit->selectAll();
        // Nineteen letters, "z" down to "h". The paste is not refused as a whole: the first
        // sixteen, down to "k", are taken.
        QApplication::clipboard()->setText(QStringLiteral("zyxwvutsrqponmlkjih"));
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text(), QStringLiteral("zyxwvutsrqponmlk"));
    }

    // Follows one extension through its life: typed, taken on leaving, stored on closing, loaded
    // by a second Program.
    void typedExtensionJoinsTheListOnLeavingAndIsStored() {
        {
            Program p;
            MainWindow& w = p.mainWindow;
            QVERIFY(QTest::qWaitForWindowActive(&w));
            EnterBox(w);
            QTest::keyClicks(Child<ExtensionBox>(w, "extensionBox")->lineEdit(),
                             QStringLiteral("aac"));
            Leave(w);
            QCOMPARE(Items(Child<ExtensionBox>(w, "extensionBox")),
                     kLayoutItems + QStringList{"aac"});
            QCOMPARE(Child<ExtensionBox>(w, "extensionBox")->currentText(), QStringLiteral("aac"));
            // Another case of the same text selects the item instead.
            EnterBox(w);
            QTest::keyClicks(Child<ExtensionBox>(w, "extensionBox")->lineEdit(),
                             QStringLiteral("AAC"));
            Leave(w);
            QCOMPARE(Items(Child<ExtensionBox>(w, "extensionBox")),
                     kLayoutItems + QStringList{"aac"});
            QCOMPARE(Child<ExtensionBox>(w, "extensionBox")->currentText(), QStringLiteral("aac"));
            // An empty text adds nothing.
            EnterBox(w);
            // EnterBox leaves the whole text highlighted, so a single Delete empties the box.
            QTest::keyClick(Child<ExtensionBox>(w, "extensionBox")->lineEdit(), Qt::Key_Delete);
            QCOMPARE(Child<ExtensionBox>(w, "extensionBox")->currentText(), QString());
            Leave(w);
            // Seven layout items, the added aac and the fixed entry. count() includes that entry,
            // unlike Items().
            QCOMPARE(Child<ExtensionBox>(w, "extensionBox")->count(), 9);
            w.close();
        }
        // Each item ends in CR LF, the last one too. The fixed entry is not among the stored
        // lines.
        QCOMPARE(UserSettings().value(QStringLiteral("1.1/Extensions")).toString(),
                 QStringLiteral("mp3\r\nwma\r\nwav\r\nflac\r\nogg\r\nopus\r\nm4a\r\naac\r\n"));
        Program again;
        QCOMPARE(Items(Child<ExtensionBox>(again.mainWindow, "extensionBox")),
                 kLayoutItems + QStringList{"aac"});
        // The list is remembered but the choice is not: aac was typed last, and the new window
        // shows mp3 again.
        QCOMPARE(Child<ExtensionBox>(again.mainWindow, "extensionBox")->currentText(),
                 QStringLiteral("mp3"));
    }

    // The press on the button moves the focus, which takes "aac" into the list, and the click then
    // starts the run with it. The count of 1/1 and the new name show that the run used the typed
    // extension.
    void startButtonTakingTheFocusAddsTheExtensionBeforeTheRun() {
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("звук.aac")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        Program p;
        MainWindow& w = p.mainWindow;
        QVERIFY(QTest::qWaitForWindowActive(&w));
        Child<FolderEdit>(w, "folderEdit")->setText(folder.path());
        EnterBox(w);
        QTest::keyClicks(Child<ExtensionBox>(w, "extensionBox")->lineEdit(), QStringLiteral("aac"));
        QTest::mouseClick(Child<FlatButton>(w, "startButton"), Qt::LeftButton);
        QCOMPARE(Items(Child<ExtensionBox>(w, "extensionBox")), kLayoutItems + QStringList{"aac"});
        QCOMPARE(Child<QLabel>(w, "statusLabel")->text(), QStringLiteral("Файлов:  1/1"));
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("zvuk.aac"))));
    }

    // The drop-down opening and closing is no leaving of the box: only a
    // move to another control of the window adds the text.
    void dropDownOpenedAndClosedLeavesTheListAsItWas() {
        {
            Program p;
            MainWindow& w = p.mainWindow;
            QVERIFY(QTest::qWaitForWindowActive(&w));
            EnterBox(w);
            auto* box = Child<ExtensionBox>(w, "extensionBox");
            QTest::keyClicks(box->lineEdit(), QStringLiteral("aac"));
            for (int i = 0; i < 2; ++i) {
                box->showPopup();
                // The list appears and goes through the event loop, hence the wait. The short
                // qWait after it lets late focus events arrive, which could otherwise pass for
                // leaving the box.
                QTRY_VERIFY(box->view()->isVisible());
                QTest::qWait(20);
                box->hidePopup();
                QTRY_VERIFY(!box->view()->isVisible());
                QTest::qWait(20);
            }
            // Sent to the view while it is hidden: this too must not count as a move to another
            // control.
            QTest::keyClick(box->view(), Qt::Key_Escape);
            QCOMPARE(Items(box), kLayoutItems);
            // The typed "aac" is still in the box here. Closing does not take it either, so the
            // stored text holds the layout's items alone.
            QVERIFY(w.close());
        }
        QCOMPARE(UserSettings().value(QStringLiteral("1.1/Extensions")).toString(),
                 QStringLiteral("mp3\r\nwma\r\nwav\r\nflac\r\nogg\r\nopus\r\nm4a\r\n"));
    }

    // The session manager asks before the desktop session ends, as Qt passes
    // it on (its commitData); the list is written as it stands.
    static void EndSession() {
        // Looked up among the application's children, since the signal needs a manager to pass on.
        // The check returns from this helper before the pointer is used.
        auto* manager = qApp->findChild<QSessionManager*>();
        QVERIFY(manager != nullptr);
        emit qApp->commitDataRequest(*manager);
    }

    // At once, in the value and form of closing; a text typed and not yet
    // taken stays out, nothing is shown and the window stays as it is.
    void sessionEndStoresTheListAsItStands() {
        Program p;
        MainWindow& w = p.mainWindow;
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* box = Child<ExtensionBox>(w, "extensionBox");
        EnterBox(w);
        QTest::keyClicks(box->lineEdit(), QStringLiteral("aac"));
        Leave(w);
        EnterBox(w);
        QTest::keyClicks(box->lineEdit(), QStringLiteral("xyz"));
        // Leaving the box changed the list in the window and nothing on disk. Without this check
        // the value read below could come from an earlier write than the session's.
        QVERIFY(!UserSettings().contains(QStringLiteral("1.1/Extensions")));
        BoxRecorder boxes;
        EndSession();
        QCOMPARE(UserSettings().value(QStringLiteral("1.1/Extensions")).toString(),
                 QStringLiteral("mp3\r\nwma\r\nwav\r\nflac\r\nogg\r\nopus\r\nm4a\r\naac\r\n"));
        QVERIFY(boxes.boxes.empty());
        QVERIFY(w.isVisible());
        QCOMPARE(box->currentText(), QStringLiteral("xyz"));
        QCOMPARE(Items(box), kLayoutItems + QStringList{"aac"});
    }

    // During a run: the list is written while the run goes on, and the run
    // stops after the file in hand.
    void sessionEndDuringARunStoresAndStopsIt() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Names run from 000 to 299, padded to three digits. Each QFile closes as its turn ends
        // and leaves an empty file, which is enough for a run that goes by the names.
        for (int i = 0; i < 300; ++i) {
            QFile file(folder.filePath(QStringLiteral("ветер%1.mp3").arg(i, 3, 10, QLatin1Char('0'))));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        Program p;
        MainWindow& w = p.mainWindow;
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Each file takes 10 ms by the run's clock: the counter is painted
        // every 5 files, 100 among them.
        std::chrono::steady_clock::time_point now{};
        w.SetClockForTests([&now] { return now += std::chrono::milliseconds(10); });
        // When the counter shows 100 files, the session manager asks.
        struct AtHundred : QObject {
            MainWindow* window = nullptr;
            QLabel* status = nullptr;
            bool asked = false;
            bool runningThen = false;
            QString storedThen;
            bool eventFilter(QObject* watched, QEvent* event) override {
                if (!asked && watched == status && event->type() == QEvent::Paint &&
                    status->text() == QStringLiteral("Файлов:  100/300")) {
                    // The counter may be painted again with the same text; the flag keeps that
                    // from asking a second time.
                    asked = true;
                    // Queued, so that the request is not handled inside a paint event. It is
                    // delivered while the run lets events through, between two files.
                    QMetaObject::invokeMethod(
                        qApp,
                        [this] {
                            EndSession();
                            // Read straight after the request, before control returns to the run:
                            // the run is still marked as running and the list is already on disk.
                            // Looking only after the click could not tell this from a store at the
                            // run's end.
                            runningThen = window->running();
                            storedThen =
                                UserSettings().value(QStringLiteral("1.1/Extensions")).toString();
                        },
                        Qt::QueuedConnection);
                }
                // False lets the label go on and paint itself; the filter only watches.
                return false;
            }
        } watch;
        watch.window = &w;
        watch.status = Child<QLabel>(w, "statusLabel");
        watch.status->installEventFilter(&watch);
        Child<FolderEdit>(w, "folderEdit")->setText(folder.path());
        QTest::mouseClick(Child<FlatButton>(w, "startButton"), Qt::LeftButton);
        // The run takes place inside the click, which returns once the run has stopped, so no
        // waiting is needed.
        QVERIFY(!w.running());
        QVERIFY(watch.runningThen);
        QCOMPARE(watch.storedThen,
                 QStringLiteral("mp3\r\nwma\r\nwav\r\nflac\r\nogg\r\nopus\r\nm4a\r\n"));
        QCOMPARE(watch.status->text(), QStringLiteral("Файлов:  100/300"));
        const QStringList names = QDir(folder.path()).entryList(QDir::Files);
        QCOMPARE(names.size(), 300);
        // The counter's 100 are the files renamed. The other 200 keep their Cyrillic names and
        // none is lost, as the total of 300 shows.
        QCOMPARE(names.filter(QStringLiteral("veter")).size(), 100);
        QVERIFY(w.isVisible());
    }

    // The counterpart of leaving by Tab: closing with the focus still in the box does not take the
    // typed text, neither into the list nor into the stored value.
    void extensionTypedJustBeforeClosingIsNotStored() {
        {
            Program p;
            MainWindow& w = p.mainWindow;
            QVERIFY(QTest::qWaitForWindowActive(&w));
            EnterBox(w);
            QTest::keyClicks(Child<ExtensionBox>(w, "extensionBox")->lineEdit(),
                             QStringLiteral("aac"));
            QVERIFY(w.close());
            QCOMPARE(Items(Child<ExtensionBox>(w, "extensionBox")), kLayoutItems);
        }
        QCOMPARE(UserSettings().value(QStringLiteral("1.1/Extensions")).toString(),
                 QStringLiteral("mp3\r\nwma\r\nwav\r\nflac\r\nogg\r\nopus\r\nm4a\r\n"));
    }

    void unwritableSettingsAtCloseStoreNothingQuietly() {
        // The settings folder is a file: the key cannot be created.
        const QString folder = QFileInfo(UserSettings().fileName()).absolutePath();
        // The folder must go with its contents before a plain file can take its name.
        QDir(folder).removeRecursively();
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        BoxRecorder boxes;
        {
            Program p;
            QVERIFY(QTest::qWaitForWindowExposed(&p.mainWindow));
            QVERIFY(p.mainWindow.close());
        }
        // Nothing may be shown here, unlike a store that answers Failed, for which the window does
        // show a box.
        QCOMPARE(boxes.boxes.size(), size_t(0));
        // Removed again, since later tests need a folder at this path. That it can be removed as a
        // file also shows the program did not replace it.
        QVERIFY(QFile::remove(folder));
    }
};

// The class is declared in this source file, so its moc code has to be included after it, as
// below.
QUILLOW_TEST_MAIN(ExtensionListTest)
#include "ExtensionListTest.moc"
