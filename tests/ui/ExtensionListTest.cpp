// The remembered extension list: its text form, loading at start, storing at
// close, and the extension box's typing rules.
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSettings>

#include "ExtensionList.h"
#include "TestSupport.h"
#include "Widgets.h"
#include "unMain.h"
#include "unQuestion.h"

using quillow::test::BoxRecorder;
using namespace quillow::ui;

namespace {

QSettings UserSettings()
{
    // Every call opens a new object on the same user-scope store. A value set through it is
    // certain to be in the file once the object is destroyed, which is why the tests write inside
    // a block of their own.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Brantmere"),
                     QStringLiteral("Quillow"));
}

QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i) {
        items << box->itemText(i);
    }
    return items;
}

// The items are checked right after construction, so a test that needs a stored list must write it
// before it makes a Program.
struct Program {
    Program()
    {
        fmQuestion = new TfmQuestion(&fmMain);
        fmMain.SetQuestionDialog(fmQuestion);
        fmMain.show();
    }
    TfmMain fmMain;
    TfmQuestion* fmQuestion;
};

// Puts the focus into the extension box with its text highlighted, as Tab does.
void EnterBox(TfmMain& w)
{
    // Starting from the folder box makes Tab lead to the extension box. Focus needs an active
    // window, so callers wait for qWaitForWindowActive first.
    w.edFolder->setFocus();
    QTest::keyClick(w.edFolder, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.cbExt));
    // The whole text must be highlighted, since the tests rely on the next typed key replacing it.
    // A failed QCOMPARE here marks the test as failed but returns only from this helper.
    QCOMPARE(w.cbExt->lineEdit()->selectedText(), w.cbExt->currentText());
}

void Leave(TfmMain& w)
{
    // Losing the focus is what commits typed text to the list, so the tests compare the items
    // after this call.
    QTest::keyClick(w.cbExt->lineEdit(), Qt::Key_Tab);
    QVERIFY(!w.cbExt->hasFocus());
}

}  // namespace

class ExtensionListTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // QTest calls init() before each test function. Without the file the window falls back to
        // mp3, wma and wav, which many of the expected lists here build on.
        QFile::remove(UserSettings().fileName());
    }

    void textForm()
    {
        struct Case { QString text; QStringList items; };
        // CR LF, LF and CR alone each end an item. A line end at the very end adds no further
        // item, but an empty line does count as one, so "\r\n" gives a single empty item. Blanks
        // and duplicates are kept as they are.
        const Case cases[] = {
            {"mp3\r\nwma\r\nwav\r\n", {"mp3", "wma", "wav"}},
            {"ogg\r\n", {"ogg"}},
            {"mp3\r\n\r\nwav", {"mp3", "", "wav"}},
            {"a\nb\nc", {"a", "b", "c"}},
            {"a\rb\r", {"a", "b"}},
            {"\r\n", {""}},
            {"flac\r\n mp3 \r\nmp3\r\n", {"flac", " mp3 ", "mp3"}},
            {"", {}},
        };
        for (const Case& c : cases) {
            QCOMPARE(ParseExtensionText(c.text), c.items);
        }
        // Every item gets its CR LF, the last one too. That keeps a leading empty item apart from
        // an empty list, which gives an empty text.
        QCOMPARE(FormatExtensionText({"mp3", "wma", "wav"}), QStringLiteral("mp3\r\nwma\r\nwav\r\n"));
        QCOMPARE(FormatExtensionText({"", "ogg"}), QStringLiteral("\r\nogg\r\n"));
        QCOMPARE(FormatExtensionText({}), QString());
    }

    void storedListIsLoadedAtStart()
    {
        struct Case { QString stored; QStringList items; };
        // An empty stored text counts as no list and brings the default items. A zero character
        // ends the text, so "hidden" is not loaded. The three-character limit of the box does not
        // apply to stored items, as "toolong" shows.
        const Case cases[] = {
            {"ogg\r\n", {"ogg"}},
            {"mp3\r\n\r\nwav", {"mp3", "", "wav"}},
            {"mp3\nwma\nogg\n", {"mp3", "wma", "ogg"}},
            {"", {"mp3", "wma", "wav"}},
            {QStringLiteral("aac\r\n") + QChar(0) + QStringLiteral("hidden\r\n"), {"aac"}},
            {"toolong\r\nmp3\r\nmp3\r\n", {"toolong", "mp3", "mp3"}},
        };
        for (const Case& c : cases) {
            {
                // The block destroys the settings object, which writes the value out before the
                // program starts and reads it.
                QSettings settings = UserSettings();
                settings.setValue(QStringLiteral("1.1/Extensions"), c.stored);
            }
            Program p;
            QCOMPARE(Items(p.fmMain.cbExt), c.items);
            // The shown text is mp3 even where the loaded list does not hold it, as in the first
            // case with ogg alone.
            QCOMPARE(p.fmMain.cbExt->currentText(), QStringLiteral("mp3"));
        }
    }

    void valueOfAnotherTypeIsReportedAndTheLayoutStays()
    {
        struct Case { const char* name; QByteArray iniLine; };
        // QSettings reads an unquoted comma as a string list, and the @Variant and @ByteArray
        // forms as values of those types. None of the three arrives as a plain string.
        const Case cases[] = {
            {"list", "Extensions=mp3, ogg\n"},
            {"number", "Extensions=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n"},
            {"bytes", "Extensions=@ByteArray(mp3)\n"},
        };
        for (const Case& c : cases) {
            const QString path = UserSettings().fileName();
            // init() removes only the file, and QFile does not create missing folders, so the path
            // is made here.
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The section name and the key together form the path 1.1/Extensions that the program
            // reads.
            file.write("[1.1]\n" + c.iniLine);
            file.close();

            // The recorder has to stand before the program is made, because the box appears during
            // start-up.
            BoxRecorder boxes;
            Program p;
            QVERIFY(QTest::qWaitForWindowExposed(&p.fmMain));
            // The count is checked first, as QVERIFY2 leaves the function on failure and boxes[0]
            // is then not reached.
            QVERIFY2(boxes.boxes.size() == 1, c.name);
            QCOMPARE(boxes.boxes[0].title, QStringLiteral("Quillow"));
            QCOMPARE(boxes.boxes[0].text, QStringLiteral("Invalid data type for 'Extensions'"));
            QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
            QCOMPARE(Items(p.fmMain.cbExt), QStringList({"mp3", "wma", "wav"}));
            QCOMPARE(p.fmMain.cbExt->currentText(), QStringLiteral("mp3"));
            QVERIFY(p.fmMain.isVisible());
        }
    }

    void completionSelectsTheFirstMatchingItem()
    {
        Program p;
        TfmMain& w = p.fmMain;
        QVERIFY(QTest::qWaitForWindowActive(&w));
        EnterBox(w);
        QLineEdit* edit = w.cbExt->lineEdit();
        // The match ignores case and the text takes the spelling of the item. Of the two items
        // starting with w, wma comes first, so "ma" is filled in and left highlighted.
        QTest::keyClick(edit, Qt::Key_W, Qt::ShiftModifier);  // "W"
        QCOMPARE(edit->text(), QStringLiteral("wma"));
        QCOMPARE(edit->selectedText(), QStringLiteral("ma"));
        QCOMPARE(w.cbExt->currentIndex(), 1);
        // The A replaces the highlighted "ma", and "wa" now matches only wav. The V then types
        // over the completed last letter.
        QTest::keyClicks(edit, QStringLiteral("AV"));
        QCOMPARE(edit->text(), QStringLiteral("wav"));
        QCOMPARE(w.cbExt->currentIndex(), 2);
        Leave(w);
        QCOMPARE(Items(w.cbExt), QStringList({"mp3", "wma", "wav"}));
        QCOMPARE(w.cbExt->currentText(), QStringLiteral("wav"));
    }

    void longerStoredItemsAreShownWhole()
    {
        {
            QSettings settings = UserSettings();
            settings.setValue(QStringLiteral("1.1/Extensions"), QStringLiteral("mp3\r\nflac\r\n"));
        }
        Program p;
        TfmMain& w = p.fmMain;
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.cbExt->setCurrentIndex(1);
        QCOMPARE(w.cbExt->currentText(), QStringLiteral("flac"));
        EnterBox(w);
        // The single f replaces the highlighted text and is completed to flac. The limit holds for
        // typed characters, not for what completion fills in.
        QTest::keyClicks(w.cbExt->lineEdit(), QStringLiteral("f"));
        QCOMPARE(w.cbExt->currentText(), QStringLiteral("flac"));
        QCOMPARE(w.cbExt->lineEdit()->selectedText(), QStringLiteral("lac"));
        Leave(w);
        QCOMPARE(Items(w.cbExt), QStringList({"mp3", "flac"}));
    }

    void aFourthCharacterIsRefused()
    {
        Program p;
        TfmMain& w = p.fmMain;
        QVERIFY(QTest::qWaitForWindowActive(&w));
        EnterBox(w);
        QLineEdit* edit = w.cbExt->lineEdit();
        // No item starts with o, so nothing is completed and the x arrives as a fourth character.
        QTest::keyClicks(edit, QStringLiteral("oggx"));
        QCOMPARE(edit->text(), QStringLiteral("ogg"));
        // Over a highlighted part a character is taken.
        edit->setSelection(1, 2);
        // The selection starts at 1 and is 2 long, so it covers both letters g of "ogg", and the p
        // takes their place.
        QTest::keyClicks(edit, QStringLiteral("p"));
        QCOMPARE(edit->text(), QStringLiteral("op"));
        // A paste is cut to the limit.
        edit->selectAll();
        QApplication::clipboard()->setText(QStringLiteral("opus"));
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text(), QStringLiteral("opu"));
    }

    void typedExtensionJoinsTheListOnLeavingAndIsStored()
    {
        {
            Program p;
            TfmMain& w = p.fmMain;
            QVERIFY(QTest::qWaitForWindowActive(&w));
            EnterBox(w);
            QTest::keyClicks(w.cbExt->lineEdit(), QStringLiteral("ogg"));
            Leave(w);
            QCOMPARE(Items(w.cbExt), QStringList({"mp3", "wma", "wav", "ogg"}));
            QCOMPARE(w.cbExt->currentText(), QStringLiteral("ogg"));
            // Another case of the same text selects the item instead.
            EnterBox(w);
            // The item keeps its stored spelling, so the box shows ogg again and the count stays
            // at four.
            QTest::keyClicks(w.cbExt->lineEdit(), QStringLiteral("OGG"));
            Leave(w);
            QCOMPARE(Items(w.cbExt), QStringList({"mp3", "wma", "wav", "ogg"}));
            QCOMPARE(w.cbExt->currentText(), QStringLiteral("ogg"));
            // An empty text adds nothing.
            EnterBox(w);
            // EnterBox left the whole text highlighted, so one Delete empties the box.
            QTest::keyClick(w.cbExt->lineEdit(), Qt::Key_Delete);
            QCOMPARE(w.cbExt->currentText(), QString());
            Leave(w);
            QCOMPARE(w.cbExt->count(), 4);
            w.close();
        }
        // Closing wrote the list but not the box's text, which was empty at that moment. The next
        // start therefore shows mp3 again, with ogg among the items.
        QCOMPARE(UserSettings().value(QStringLiteral("1.1/Extensions")).toString(),
                 QStringLiteral("mp3\r\nwma\r\nwav\r\nogg\r\n"));
        Program again;
        QCOMPARE(Items(again.fmMain.cbExt), QStringList({"mp3", "wma", "wav", "ogg"}));
        QCOMPARE(again.fmMain.cbExt->currentText(), QStringLiteral("mp3"));
    }

    void startButtonTakingTheFocusAddsTheExtensionBeforeTheRun()
    {
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("звук.ogg")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        Program p;
        TfmMain& w = p.fmMain;
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.edFolder->setText(folder.path());
        EnterBox(w);
        QTest::keyClicks(w.cbExt->lineEdit(), QStringLiteral("ogg"));
        // The click moves the focus out of the extension box, which adds ogg to the list before
        // the button's action runs. The run then already works with ogg, and finds its one file.
        QTest::mouseClick(w.btStart, Qt::LeftButton);
        QCOMPARE(Items(w.cbExt), QStringList({"mp3", "wma", "wav", "ogg"}));
        QCOMPARE(w.status->text(), QStringLiteral("Файлов:  1/1"));
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("zvuk.ogg"))));
    }

    void extensionTypedJustBeforeClosingIsNotStored()
    {
        {
            Program p;
            TfmMain& w = p.fmMain;
            QVERIFY(QTest::qWaitForWindowActive(&w));
            EnterBox(w);
            QTest::keyClicks(w.cbExt->lineEdit(), QStringLiteral("ogg"));
            // The focus is still in the box when the window closes, so the text is not committed:
            // the list keeps three items and is stored that way.
            QVERIFY(w.close());
            QCOMPARE(w.cbExt->count(), 3);
        }
        QCOMPARE(UserSettings().value(QStringLiteral("1.1/Extensions")).toString(),
                 QStringLiteral("mp3\r\nwma\r\nwav\r\n"));
    }

    void unwritableSettingsAtCloseStoreNothingQuietly()
    {
        // The settings folder is a file: the key cannot be created.
        const QString folder = QFileInfo(UserSettings().fileName()).absolutePath();
        // The folder has to go before a file can take its name.
        QDir(folder).removeRecursively();
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        BoxRecorder boxes;
        {
            Program p;
            QVERIFY(QTest::qWaitForWindowExposed(&p.fmMain));
            QVERIFY(p.fmMain.close());
        }
        QCOMPARE(boxes.boxes.size(), size_t(0));
        // The blocking file is removed again, so that later tests can create the settings folder.
        QVERIFY(QFile::remove(folder));
    }
};

QUILLOW_TEST_MAIN(ExtensionListTest)
#include "ExtensionListTest.moc"
