// The main window: start state, the start button, runs in both modes with
// their boxes answered, the folder browser, the actions, closing.
#include <QAccessible>
#include <QComboBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QMap>
#include <QMimeData>
#include <QUrl>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QSet>
#include <QSettings>
#include <QTreeView>
#include <chrono>
#include <map>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "CoreText.h"
#include "ErrorBox.h"
#include "ExtensionList.h"
#include "FolderBrowser.h"
#include "FailureBox.h"
#include "ReportDialog.h"
#include "TestSupport.h"
#include "Widgets.h"
#include "MainWindow.h"
#include "TagVersionDialog.h"
#include "frontend/Percent.h"
#include "support/TagBuilder.h"

using quillow::test::Child;
using quillow::test::Program;
using namespace quillow::ui;
using quillow::test::AnswerNextModal;
using quillow::test::BoxRecorder;

namespace {

// The conversion from std::string carries the length, so zero bytes inside the tag survive. An
// ID3v1 tag lies at the very end of a file: the tests append these bytes after the audio.
QByteArray Id3v1(const QByteArray& artist, const QByteArray& title) {
    return QByteArray::fromStdString(
        tagbytes::ArtistTitleV1(artist.toStdString(), title.toStdString()));
}

// An ID3v2 tag opens the file, so the tests put these bytes before the audio. A file with this in
// front and Id3v1() behind holds two tags that can disagree.
QByteArray Id3v23(const QByteArray& artist, const QByteArray& title) {
    return QByteArray::fromStdString(
        tagbytes::ArtistTitleV2(artist.toStdString(), title.toStdString()));
}

// Creates the file or replaces its contents; the QFile closes when the helper ends, so the bytes
// are on disk for the run that follows. The default contents only look like audio by name, which
// matters where the program judges a file by what is in it.
void WriteFile(const QString& path, const QByteArray& bytes = QByteArray("audio")) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

// Hidden files are listed too, so a leftover with a leading dot would fail a comparison. The sort
// goes by character code: capitals before small letters, Latin before Cyrillic. Expected lists
// have to be written in that order, as in "Zima.MP3", "a.mp3", "veter.mp3", "а.mp3".
QStringList Names(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

// The same format, scope and names as the window's own settings; the object is made just to ask
// for the path.
QString SettingsFile() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Brantmere"),
                     QStringLiteral("Quillow"))
        .fileName();
}

// Answers every tag question by the file's name: 1 = choose version 1 and
// use the close box, 2 = leave version 2 and press OK.
class QuestionAnswerer {
public:
    // A modal dialog holds up the test's own code until it is closed, so the answers come from a
    // timer, which still ticks while the dialog is open. The object has to exist before the run
    // starts and live until it is over.
    explicit QuestionAnswerer(std::map<QString, int> answers) : answers_(std::move(answers)) {
        timer_.setInterval(5);
        // No context object is given, but the timer is a member: it ends together with the object
        // that the lambda captures.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<TagVersionDialog*>(QApplication::activeModalWidget());
            // The modal window may be of another kind, such as an error box, or not yet shown. It
            // is left alone and looked at again on the next tick.
            if (dialog == nullptr || !dialog->isVisible()) {
                return;
            }
            const QString file = Child<QLabel>(*dialog, "fileNameLabel")->text();
            asked.append(file);
            // Once false it stays false, so one check at the end covers the whole run.
            startedWithTwo &= Child<CaptionRadio>(*dialog, "version2Choice")->isChecked();
            tags.append({Child<QLabel>(*dialog, "introLabel")->text(),
                         Child<CaptionRadio>(*dialog, "version1Choice")->text(),
                         Child<CaptionRadio>(*dialog, "version2Choice")->text()});
            lines.append({Child<QLabel>(*dialog, "artist1Label")->text(),
                          Child<QLabel>(*dialog, "title1Label")->text(),
                          Child<QLabel>(*dialog, "artist2Label")->text(),
                          Child<QLabel>(*dialog, "title2Label")->text()});
            // A name that is not in the map gets 0 from operator[] and so takes the OK branch with
            // version 2.
            if (answers_[file] == 1) {
                QTest::mouseClick(Child<CaptionRadio>(*dialog, "version1Choice"), Qt::LeftButton);
                // Closing after the choice has to count as an answer: the file is then named by
                // version 1, just as OK would do.
                dialog->close();
            } else {
                Child<FlatButton>(*dialog, "okButton")->click();
            }
        });
        timer_.start();
    }
    QStringList asked;
    QList<QStringList> lines;
    QList<QStringList> tags;  // the introduction and the two choices
    // Whether version 2 was the chosen one in each question when it opened, before the answer
    // changed it.
    bool startedWithTwo = true;

private:
    std::map<QString, int> answers_;
    QTimer timer_;
};

// Notes what the window stored and how often.
class WatchingStore final : public quillow::frontend::ExtensionStore {
public:
    // Nothing is stored, so the window starts with the layout's list, and that is the list it
    // writes back.
    quillow::frontend::StoredValue Read() override { return {}; }
    quillow::frontend::StoreWrite Write(const std::string& text) override {
        stored = fromCore(text);
        // Counted separately from the text, because a second write of the same text would not show
        // in it.
        ++stores;
        return quillow::frontend::StoreWrite::Written;
    }
    QString stored;
    int stores = 0;
};

// A store whose writing fails, as a full disk would make it.
class FailingStore final : public quillow::frontend::ExtensionStore {
public:
    // Reading gives the same empty answer as the other store; just the write differs, so the test
    // sees the failure at closing alone.
    quillow::frontend::StoredValue Read() override { return {}; }
    quillow::frontend::StoreWrite Write(const std::string&) override {
        return quillow::frontend::StoreWrite::Failed;
    }
};

}  // namespace

// Qt Test calls init() before and cleanup() after each of the private slots. For tests with a data
// function it does so for each row, so every row has its own empty folder and no stored settings.
class MainWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir* folder_ = nullptr;

private slots:
    // The stored list goes first: a window started with it would show other items than the
    // layout's.
    void init() {
        QFile::remove(SettingsFile());
        folder_ = new QTemporaryDir;
        QVERIFY(folder_->isValid());
    }

    void cleanup() {
        // Qt cannot name what a test made by its bytes (a folder name that is
        // not UTF-8), so its own removal would leave the folder behind.
        std::error_code ignored;
        // The path is taken from folder_ before it is deleted and handed over as bytes. With the
        // error code the call does not throw, so the rest of the clean-up still runs.
        std::filesystem::remove_all(QFile::encodeName(folder_->path()).toStdString(), ignored);
        // The destructor tries to remove the folder too and finds it already gone.
        delete folder_;
        folder_ = nullptr;
    }

    // Looks at the window before anything is clicked or typed. Many later tests rely on this
    // state: transliteration chosen, mp3 in the extension box, no folder, counter and gauge
    // hidden.
    void stateRightAfterStart() {
        Program p;
        MainWindow& w = p.mainWindow;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("Quillow 1.1"));
        QCOMPARE(w.size(), QSize(413, 292));
        // Equal least and greatest sizes mean the window cannot be resized.
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QVERIFY(!(w.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(Child<FolderEdit>(w, "folderEdit")->text().isEmpty());
        QVERIFY(!Child<FlatButton>(w, "startButton")->isEnabled());
        QVERIFY(Child<CaptionlessRadio>(w, "transliterateChoice")->isChecked());
        QVERIFY(!Child<CaptionlessRadio>(w, "tagsChoice")->isChecked());
        // Asked of the window, not of QApplication, so the answer does not depend on the window
        // being active; this test waits only until it is exposed.
        QCOMPARE(w.focusWidget(),
                 static_cast<QWidget*>(Child<CaptionlessRadio>(w, "transliterateChoice")));
        QVERIFY(Child<QLabel>(w, "statusLabel")->isHidden());
        QVERIFY(Child<FlatGauge>(w, "progressGauge")->isHidden());
        QCOMPARE(Child<ExtensionBox>(w, "extensionBox")->currentText(), QStringLiteral("mp3"));
        QStringList items;
        for (int i = 0; i < Child<ExtensionBox>(w, "extensionBox")->count(); ++i) {
            items << Child<ExtensionBox>(w, "extensionBox")->itemText(i);
        }
        // Read through count() and itemText(), so the fixed entry appears here after the layout's
        // seven items.
        QCOMPARE(items, quillow::test::kLayoutItems + QStringList{"все аудиофайлы"});
        // The dialog is already there at start and stays hidden until a run has a question.
        QVERIFY(!p.questionDialog->isVisible());
        // The written text with its accelerator marked.
        QCOMPARE(Child<FlatButton>(w, "startButton")->text(), QStringLiteral("&Запустить"));
        QCOMPARE(Child<LinkLabel>(w, "contactLink")->link(),
                 QStringLiteral("mailto:info@quillow.example"));
        QCOMPARE(Child<LinkLabel>(w, "contactLink")->text(),
                 QStringLiteral("info@quillow.example"));
        // The slow check of the folder beside the file system watches. A test of the watches alone
        // has to stop it.
        QCOMPARE(Child<QTimer>(w, "folderCheckTimer")->interval(), 200);
        QVERIFY(Child<QTimer>(w, "folderCheckTimer")->isActive());
    }

    // What a screen reader says for each control that takes input, as the
    // accessibility bridge reads it.
    void controlsHaveAccessibleNames_data() {
        // Each row gives the object's name and the text expected for it. The radio buttons show no
        // caption of their own, so their accessible names are the only words a screen reader gets
        // for them.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("accessibleName");
        QTest::newRow("transliterateChoice")
            << "transliterateChoice" << "Преобразовать русские имена файлов";
        QTest::newRow("tagsChoice") << "tagsChoice" << "Переименовать файлы в соответствии";
        QTest::newRow("folderEdit") << "folderEdit" << "Папка с файлами:";
        QTest::newRow("browseButton") << "browseButton" << "Обзор...";
        QTest::newRow("extensionBox") << "extensionBox" << "Файлы с расширением:";
        QTest::newRow("startButton") << "startButton" << "Запустить";
    }

    void controlsHaveAccessibleNames() {
        QFETCH(QString, name);
        QFETCH(QString, accessibleName);
        Program p;
        // Found as a plain QWidget because the rows mix several classes; a wrong object name gives
        // null and fails the next check.
        QWidget* control = p.mainWindow.findChild<QWidget*>(name);
        QVERIFY(control != nullptr);
        QCOMPARE(control->accessibleName(), accessibleName);
        // The second look goes through the interface, since a widget's accessibleName() can be
        // right while its interface answers with something else.
        QAccessibleInterface* seen = QAccessible::queryAccessibleInterface(control);
        QVERIFY(seen != nullptr);
        if (name != QStringLiteral("extensionBox")) {
            QCOMPARE(seen->text(QAccessible::Name), accessibleName);
            return;
        }
        // Qt gives an editable list's text as its name on Linux and names it
        // by its label (the caption) through a relation instead.
        const auto labels = seen->relations(QAccessible::Label);
        // The count is checked first, as first() may not be called on an empty list.
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first->object(),
                 static_cast<QObject*>(Child<QLabel>(p.mainWindow, "extensionCaption")));
    }

    // Each named control where the layout puts it.
    void controlsSitInTheirPlaces_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        // Reaches past the window, which is 413 by 292: it ends at 114 + 306 = 420 and at 298.
        QTest::newRow("background") << "background" << QRect(114, 0, 306, 298);
        QTest::newRow("progressGauge") << "progressGauge" << QRect(5, 252, 101, 24);
        QTest::newRow("iconPicture") << "iconPicture" << QRect(7, 9, 32, 32);
        QTest::newRow("transliterateChoice") << "transliterateChoice" << QRect(133, 121, 17, 25);
        QTest::newRow("tagsChoice") << "tagsChoice" << QRect(133, 172, 17, 25);
        // The folder box, the start button and the extension box share one right edge: 133 + 260
        // and 284 + 109 both give 393.
        QTest::newRow("folderEdit") << "folderEdit" << QRect(133, 29, 260, 21);
        QTest::newRow("startButton") << "startButton" << QRect(133, 251, 260, 26);
        QTest::newRow("extensionBox") << "extensionBox" << QRect(284, 58, 109, 21);
    }

    void controlsSitInTheirPlaces() {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        Program p;
        QWidget* control = p.mainWindow.findChild<QWidget*>(name);
        QVERIFY(control != nullptr);
        // Compared without showing a delay or a wait: the geometry is fixed when the window has
        // been built.
        QCOMPARE(control->geometry(), place);
    }

    // Labels start where the layout puts them and show their whole text:
    // inside the window, and the panel's texts inside the panel.
    void labelsStartInPlaceAndTheirTextsFit_data() {
        // Only the corner is given. The widths depend on the font, so the test checks that the
        // text fits and does not demand a size.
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
        // A label narrower than its size hint would cut its text.
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
        // A label that starts left of 112 belongs to the panel and must end by 112, where the
        // upright etched line begins. The others have the whole window, 413 wide. So contactLink
        // at 7 has 105 pixels and folderCaption at 133 has 280.
        const int limit = corner.x() < 112 ? 112 : w.width();
        QVERIFY2(label->x() + label->sizeHint().width() <= limit, qPrintable(label->text()));
        if (name == QStringLiteral("extensionCaption")) {
            // This caption shares its row with the extension box, so it has to end before the box
            // begins, a tighter limit than the window's edge.
            QVERIFY(label->x() + label->sizeHint().width() <
                    Child<ExtensionBox>(w, "extensionBox")->x());
        }
    }

    // The panel, its three rings and the etched lines, unnamed, in creation order.
    void decorationsInCreationOrder() {
        Program p;
        QList<QRect> shapes;
        QList<QRect> lines;
        // children() lists the objects in the order they were made, and later siblings are drawn
        // over earlier ones. The order compared below is therefore also what covers what.
        for (QObject* child : p.mainWindow.children()) {
            if (auto* shape = dynamic_cast<ShapeWidget*>(child)) {
                shapes << shape->geometry();
                // An object name would let a lookup by name find a decoration; these are told
                // apart by class and order alone.
                QVERIFY(shape->objectName().isEmpty());
            } else if (auto* line = dynamic_cast<EtchedLine*>(child)) {
                lines << line->geometry();
            }
        }
        // The panel is first so that the rings are painted over it. Several shapes reach beyond
        // the window, such as the panel that starts at -8, and show only in part.
        QCOMPARE(shapes, (QList<QRect>{{-8, -8, 121, 310},
                                       {40, 227, 169, 129},
                                       {20, 209, 193, 150},
                                       {57, 240, 169, 129}}));
        QCOMPARE(lines,
                 (QList<QRect>{{112, -8, 50, 303}, {133, 83, 260, 10}, {133, 223, 260, 10}}));
    }

    // Tab, the arrows and the accelerators, each from the control the
    // keyboard user would be on.
    void keyboardMovesThroughTheWindow() {
        // The window must be active, or the keys would have no focused widget to go to. Each step
        // sends its key to whichever control has the focus at that moment, so an error in one step
        // shows in the next comparison.
        Program p;
        MainWindow& w = p.mainWindow;
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* transliterate = Child<CaptionlessRadio>(w, "transliterateChoice");
        auto* tags = Child<CaptionlessRadio>(w, "tagsChoice");
        auto* folder = Child<FolderEdit>(w, "folderEdit");
        auto* extension = Child<ExtensionBox>(w, "extensionBox");
        auto* start = Child<FlatButton>(w, "startButton");
        auto focused = [] { return QApplication::focusWidget(); };
        QCOMPARE(focused(), static_cast<QWidget*>(transliterate));
        folder->setText(folder_->path());  // the start button takes part once enabled

        // The first control stands again at the end, so the forward pass also checks that Tab
        // wraps round from the start button.
        const QList<QWidget*> order{transliterate, folder, folder->browseButton(), extension,
                                    start, transliterate};
        for (qsizetype i = 1; i < order.size(); ++i) {
            QTest::keyClick(focused(), Qt::Key_Tab);
            QCOMPARE(focused(), order[i]);
        }
        // Starts at the button, the last entry but one, because the forward pass ended on the
        // repeated first control. Going back from there wraps to the button at once.
        for (qsizetype i = order.size() - 2; i >= 0; --i) {
            QTest::keyClick(focused(), Qt::Key_Backtab);
            QCOMPARE(focused(), order[i]);
        }
        // The pair is one tab stop; the arrows select and move within it.
        QTest::keyClick(transliterate, Qt::Key_Down);
        QVERIFY(tags->isChecked() && tags->hasFocus());
        QTest::keyClick(tags, Qt::Key_Up);
        QVERIFY(transliterate->isChecked() && transliterate->hasFocus());
        QTest::keyClick(transliterate, Qt::Key_Right);
        QVERIFY(tags->isChecked());
        // Three steps back from the extension box: the browse button, the folder box, then the
        // pair of choices. The focus lands on tags since that is the selected one; transliterate
        // would be wrong although it comes first.
        extension->setFocus();
        QTest::keyClick(focused(), Qt::Key_Backtab);
        QTest::keyClick(focused(), Qt::Key_Backtab);
        QTest::keyClick(focused(), Qt::Key_Backtab);
        QCOMPARE(focused(), static_cast<QWidget*>(tags));  // the selected one

        // Alt and the underlined letter (as a Russian keyboard types it).
        struct Accelerator {
            // focus is the control the letter leads to, selects the choice it also switches on, or
            // null where there is nothing to select.
            char32_t letter;
            QWidget* focus;
            CaptionlessRadio* selects;
        };
        const Accelerator accelerators[] = {
            {U'П', folder, nullptr},
            {U'Ф', extension, nullptr},
            {U'Р', transliterate, transliterate},
            {U'Е', tags, tags},
        };
        for (const Accelerator& a : accelerators) {
            // The focus is put on the button before each letter, so that the move is seen to come
            // from this letter and not from the last.
            start->setFocus();
            quillow::test::AltKey(focused(), a.letter);
            // Waited for, as the accelerator may take effect only after the event loop has turned.
            QTRY_COMPARE(focused(), a.focus);
            if (a.selects != nullptr) {
                QTRY_VERIFY(a.selects->isChecked());
            }
        }
    }

    // The same keys while a Latin layout is on: Alt and the key that carries
    // the letter, found by its place (the scan code X gives, evdev's plus 8)
    // or, without one, by the letter the US layout puts on it.
    void acceleratorsByTheKeysPlaceInALatinLayout() {
        Program p;
        MainWindow& w = p.mainWindow;
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* transliterate = Child<CaptionlessRadio>(w, "transliterateChoice");
        auto* tags = Child<CaptionlessRadio>(w, "tagsChoice");
        auto* folder = Child<FolderEdit>(w, "folderEdit");
        auto* extension = Child<ExtensionBox>(w, "extensionBox");
        auto* start = Child<FlatButton>(w, "startButton");
        auto focused = [] { return QApplication::focusWidget(); };
        folder->setText(folder_->path());  // the start button takes part once enabled
        // A case with a scan code must be judged by it, even against the letter. The Q with the
        // place of Ф goes to the extension box, and the A with the place of Й does nothing and
        // leaves the focus on the button. By their letters the two would have changed roles.
        struct Key {
            Qt::Key key;
            quint32 scanCode;  // 0: none given
            QWidget* focus;
        };
        const Key keys[] = {
            {Qt::Key_G, 0, folder},            // П
            {Qt::Key_A, 0, extension},         // Ф
            {Qt::Key_T, 0, tags},              // Е
            {Qt::Key_H, 0, transliterate},     // Р
            {Qt::Key_Q, 0x1E + 8, extension},  // Ф's key, which a French layout calls Q
            {Qt::Key_A, 0x10 + 8, start},      // Й's key: nothing
        };
        for (const Key& k : keys) {
            start->setFocus();
            const QString text = QKeySequence(k.key).toString().toLower();
            // Built by hand because QTest::keyClick has no way to give a scan code. The text is
            // the small Latin letter that such a layout would produce.
            QKeyEvent press(QEvent::KeyPress, k.key, Qt::AltModifier, k.scanCode, 0, 0, text);
            QApplication::sendEvent(focused(), &press);
            QTRY_COMPARE(focused(), k.focus);
        }
        // Е chose the tags action and Р, the next case, chose transliteration again. The run below
        // needs that, since it expects a transliterated name.
        QVERIFY(transliterate->isChecked());
        // Alt+P, З's key, starts a run.
        WriteFile(folder_->path() + QStringLiteral("/ветер.mp3"));
        QTest::keyClick(focused(), Qt::Key_P, Qt::AltModifier);
        QTRY_COMPARE(Names(folder_->path()), QStringList({"veter.mp3"}));
    }

    // The counter belongs to the folder it counted: another folder in the
    // box hides it, the same folder again (a trailing separator or not)
    // shows it.
    void statusLineHidesWhenTheFolderTextNamesAnotherFolder() {
        // The folder holds no files, so the run ends at once with the counter and its note both on
        // view. That gives the test two labels to hide and show without any renaming.
        Program p;
        MainWindow& w = p.mainWindow;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* edit = Child<FolderEdit>(w, "folderEdit");
        auto* status = Child<QLabel>(w, "statusLabel");
        auto* note = Child<QLabel>(w, "statusNote");
        const QString dir = folder_->path();
        edit->setText(dir);
        QTest::mouseClick(Child<FlatButton>(w, "startButton"), Qt::LeftButton);
        QVERIFY(!status->isHidden() && !note->isHidden());
        // This folder does not exist. It is the text that is compared with the folder counted, so
        // hiding does not wait for a valid folder.
        edit->setText(dir + QStringLiteral("/other"));
        QVERIFY(status->isHidden() && note->isHidden());
        QVERIFY(Child<FlatGauge>(w, "progressGauge")->isHidden());
        // The trailing separator names the same folder, so counter and note come back as they
        // were, without a new run.
        edit->setText(dir + QStringLiteral("/"));
        QVERIFY(!status->isHidden() && !note->isHidden());
        edit->setText(dir.toUpper());  // letter case counts on Linux
        QVERIFY(status->isHidden());
    }

    // Typing the folder, Tab to the start button, Space: a run without the mouse.
    void wholeRunByKeyboardAlone_data() {
        // The keys are plain numbers so that a Cyrillic letter fits in the same column as Qt's key
        // codes. The test tells the row apart by that number.
        QTest::addColumn<int>("key");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Alt+З") << int(U'З');
    }

    void wholeRunByKeyboardAlone() {
        QFETCH(int, key);
        Program p;
        MainWindow& w = p.mainWindow;
        QVERIFY(QTest::qWaitForWindowActive(&w));
        const QString dir = folder_->path();
        WriteFile(dir + QStringLiteral("/ветер.mp3"));
        QWidget* focus = QApplication::focusWidget();
        // Focus starts on the transliterate choice and one Tab leads to the folder box. From there
        // three more lead to the start button, which takes part only because the typed path names
        // a folder.
        QTest::keyClick(focus, Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), dir);
        for (int i = 0; i < 3; ++i) {  // browse button, extension box, start button
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(QApplication::focusWidget(),
                 static_cast<QWidget*>(Child<FlatButton>(w, "startButton")));
        // The accelerator is pressed from another control. On the button itself the test could not
        // show that the letter reaches it from elsewhere in the window.
        if (key == int(U'З')) {
            Child<CaptionlessRadio>(w, "transliterateChoice")->setFocus();
            quillow::test::AltKey(QApplication::focusWidget(), static_cast<char32_t>(key));
        } else {
            QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key));
        }
        // Waited for, since the run may begin only after the key event has been worked off.
        QTRY_COMPARE(Names(dir), QStringList({"veter.mp3"}));
        QCOMPARE(Child<QLabel>(w, "statusLabel")->text(), QStringLiteral("Файлов:  1/1"));
    }

    void startButtonFollowsTheFolderText() {
        Program p;
        MainWindow& w = p.mainWindow;
        const QString dir = folder_->filePath(QStringLiteral("music"));
        QVERIFY(QDir().mkpath(dir));
        WriteFile(folder_->filePath(QStringLiteral("song.mp3")));
        // Needed for the case "music", which is found from the working folder. The setting holds
        // for the whole process.
        QDir::setCurrent(folder_->path());
        struct Case {
            QString text;
            bool enabled;
        };
        // The button asks for an existing folder and takes the text as it is typed: a file of that
        // name is not enough, a leading space makes it another path, and a trailing separator or
        // the root alone will do.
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
            // No event loop turn lies between the text and this check, so a state that came from
            // the timer or from a watch would fail here.
            QVERIFY2(Child<FlatButton>(w, "startButton")->isEnabled() == c.enabled,
                     qPrintable(c.text));
        }
    }

    // The window has to follow changes made from outside while the text stays the same. Each step
    // changes the disk and then waits for the button, up to five seconds, as reports of the file
    // system come late.
    void startButtonNoticesFileSystemChanges() {
        Program p;
        MainWindow& w = p.mainWindow;
        // Without the slow safety timer: the watches along the path must report.
        Child<QTimer>(w, "folderCheckTimer")->stop();
        const QString base = folder_->path();
        const QString deep = base + QStringLiteral("/a/b");
        // Neither a nor b exists yet, so a watch on the folder itself is impossible. Something
        // above it must be watched, and the watch must move down as the folders appear.
        Child<FolderEdit>(w, "folderEdit")->setText(deep);
        QVERIFY(!Child<FlatButton>(w, "startButton")->isEnabled());
        QVERIFY(QDir().mkdir(base + QStringLiteral("/a")));
        QVERIFY(QDir().mkdir(deep));
        QTRY_VERIFY_WITH_TIMEOUT(Child<FlatButton>(w, "startButton")->isEnabled(), 5000);
        // Renaming a folder above it, then bringing it back.
        QVERIFY(QDir().rename(base + QStringLiteral("/a"), base + QStringLiteral("/c")));
        QTRY_VERIFY_WITH_TIMEOUT(!Child<FlatButton>(w, "startButton")->isEnabled(), 5000);
        QVERIFY(QDir().rename(base + QStringLiteral("/c"), base + QStringLiteral("/a")));
        QTRY_VERIFY_WITH_TIMEOUT(Child<FlatButton>(w, "startButton")->isEnabled(), 5000);
        // Replaced by a file of the same name.
        QVERIFY(QDir().rmdir(deep));
        // The path exists again, now as a file, so the button must check for a folder and not
        // merely for existence.
        WriteFile(deep);
        QTRY_VERIFY_WITH_TIMEOUT(!Child<FlatButton>(w, "startButton")->isEnabled(), 5000);
        QVERIFY(QFile::remove(deep));
        QVERIFY(QDir().mkdir(deep));
        QTRY_VERIFY_WITH_TIMEOUT(Child<FlatButton>(w, "startButton")->isEnabled(), 5000);
    }

    // Starting a run takes one separator off the end and writes the result into the box. From two,
    // one remains: "music//" becomes "music/". Without one the text is left as it was.
    void trailingSeparatorIsRemovedAndWrittenBack() {
        Program p;
        MainWindow& w = p.mainWindow;
        const QString dir = folder_->path();
        WriteFile(dir + QStringLiteral("/ветер.mp3"));
        struct Case {
            QString typed;
            QString after;
        };
        const Case cases[] = {
            {dir + QStringLiteral("/"), dir},
            {dir + QStringLiteral("//"), dir + QStringLiteral("/")},
            {dir, dir},
        };
        for (const Case& c : cases) {
            Child<FolderEdit>(w, "folderEdit")->setText(c.typed);
            // The first turn renames the file. The later ones find veter.mp3 with its right name
            // and leave it, which the single name at the end confirms.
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
        // Kept as a std::string, the form in which the program's core holds a path, since the
        // bytes must arrive on disk unaltered.
        const std::string folder = toCore(folder_->path()) + "/\xcc\xf3\xe7\xfb\xea\xe0";
        // Qt's own file names cannot hold such a name: made by its bytes.
        QVERIFY(::mkdir(folder.c_str(), 0755) == 0);
        // The temporary stream writes and closes within this statement. The file's own name is
        // UTF-8; the folder's alone is not.
        std::ofstream(folder + "/ветер.mp3") << "audio";

        Program p;
        MainWindow& w = p.mainWindow;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* box = Child<FolderEdit>(w, "folderEdit");
        // fromCore() has to carry the unreadable bytes through a QString in such a way that
        // toCore() gives the same bytes back. The comparison after the run checks that round trip.
        box->setText(fromCore(folder + "/"));
        QVERIFY(Child<FlatButton>(w, "startButton")->isEnabled());
        QTest::mouseClick(Child<FlatButton>(w, "startButton"), Qt::LeftButton);
        QCOMPARE(toCore(box->text()), folder);  // the trailing separator went, the bytes stayed
        QCOMPARE(Child<QLabel>(w, "statusLabel")->text(), QStringLiteral("Файлов:  1/1"));
        std::error_code error;
        QVERIFY(std::filesystem::exists(folder + "/veter.mp3", error));

        // Shown as the same text with U+FFFD for each kept byte.
        const QString kept = box->text();
        // Two pictures of the same box are compared, first with the kept bytes in the text and
        // then with U+FFFD put in their place by forDisplay(). Equal pictures show that the box
        // paints the kept bytes as that sign while its text still holds them.
        const QImage withKeptBytes = box->grab().toImage();
        box->setText(forDisplay(kept));
        QVERIFY(box->text().contains(QChar(QChar::ReplacementCharacter)));
        QCOMPARE(withKeptBytes, box->grab().toImage());
        // The real text goes back in, because the display form no longer names the folder.
        box->setText(kept);
    }

    void transliterationRunWithAnErrorBox() {
        Program p;
        MainWindow& w = p.mainWindow;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString dir = folder_->path();
        // The second name begins with a Cyrillic "а" and looks like the first. fromUtf8 is needed
        // for it; a Latin-1 conversion would spoil the letters.
        for (const char* name : {"a.mp3", "а.mp3", "ветер.mp3", "Зима.MP3", "заметки.txt"}) {
            WriteFile(dir + QLatin1Char('/') + QString::fromUtf8(name));
        }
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
                                "недоступен для записи.\nПричина: имя «a.mp3» уже занято."));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, 2);  // OK and «Остановить»
        QVERIFY(box.modal);

        // The file that failed keeps its name and the run goes on with the rest. "Зима.MP3" is
        // renamed too, so the extension is matched without regard to case, and its own spelling is
        // kept. The text file does not match mp3 and stays.
        QCOMPARE(Names(dir),
                 QStringList({"Zima.MP3", "a.mp3", "veter.mp3", "а.mp3", "заметки.txt"}));
        QVERIFY(Child<QLabel>(w, "statusLabel")->isVisible());
        QVERIFY(Child<FlatGauge>(w, "progressGauge")->isVisible());
        // Four of the five files match, and the one that failed is counted as dealt with.
        QCOMPARE(Child<QLabel>(w, "statusLabel")->text(), QStringLiteral("Файлов:  4/4"));
        QCOMPARE(Child<QLabel>(w, "statusLabel")->size(),
                 Child<QLabel>(w, "statusLabel")->sizeHint());
        QCOMPARE(Child<FlatGauge>(w, "progressGauge")->value(), 100);
    }

    // 50 files that cannot take their names: "show no more boxes" at the
    // first (Alt+Н) gives that box alone, then one report of the 50 under
    // their cause; Esc, Enter and closing mean OK in the box.
    void boxesHeldBackEndInOneReport() {
        Program p;
        MainWindow& w = p.mainWindow;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString dir = folder_->path();
        // Each number gives a pair: the Latin file stands where its Cyrillic twin would have to
        // go, so fifty renamings must fail. With ветер.mp3, the one that can succeed, there are
        // 101 files.
        for (int i = 0; i < 50; ++i) {
            const QString number = QStringLiteral("%1.mp3").arg(i, 2, 10, QLatin1Char('0'));
            WriteFile(dir + QStringLiteral("/Shar") + number);
            WriteFile(dir + QStringLiteral("/Шар") + number);
        }
        WriteFile(dir + QStringLiteral("/ветер.mp3"));
        int failureBoxes = 0;
        QStringList reports;
        QTimer answerer;
        answerer.setInterval(5);
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            // Beyond being visible the box must be the active window, or focusWidget() could be
            // null and the keys would go nowhere.
            if (auto* box = qobject_cast<FailureBox*>(modal);
                box != nullptr && box->isVisible() && box->isActiveWindow()) {
                ++failureBoxes;
                QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("okButton"));
                quillow::test::AltKey(QApplication::focusWidget(), U'Н');
                // The choice is made by an accelerator, whose effect may come a little later.
                // Closing the box before it is ticked would bring the next box.
                QTRY_VERIFY(Child<CaptionCheckBox>(*box, "hideRestChoice")->isChecked());
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);  // OK
            } else if (auto* report = qobject_cast<ReportDialog*>(modal);
                       report != nullptr && report->isVisible() && report->isActiveWindow()) {
                // Three entries for one report: title, totals and details. The size of 3 checked
                // below therefore means a single report.
                reports << report->windowTitle()
                        << Child<QLabel>(*report, "totalsLabel")->text()
                        << Child<QPlainTextEdit>(*report, "detailsList")->toPlainText();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            }
        });
        answerer.start();
        Child<FolderEdit>(w, "folderEdit")->setText(dir);
        QTest::mouseClick(Child<FlatButton>(w, "startButton"), Qt::LeftButton);
        // The other 49 failures came without a box and appear in the report.
        QCOMPARE(failureBoxes, 1);
        QCOMPARE(reports.size(), 3);
        QCOMPARE(reports[0], QStringLiteral("Итоги"));
        // The parts add up to the counter: 1 + 50 + 50 + 0 = 101.
        QCOMPARE(reports[1], QStringLiteral("Переименовано: 1\nУже с нужным именем: 50\n"
                                            "С ошибкой: 50\nНе обработано: 0"));
        // Only the beginning is compared: the cause with its number, then the first file under it.
        QVERIFY2(reports[2].startsWith(QStringLiteral("новое имя уже занято — 50:\n"
                                                      "    Шар00.mp3 → «Shar00.mp3»\n")),
                 qPrintable(reports[2]));
        QCOMPARE(Child<QLabel>(w, "statusLabel")->text(), QStringLiteral("Файлов:  101/101"));
        // The note speaks of a stopped or an empty run. Held back boxes are neither.
        QVERIFY(Child<QLabel>(w, "statusNote")->isHidden());
    }

    // «Остановить» (Alt+О) ends the run at that file: nothing further is
    // renamed, the report counts what was not reached, the note says
    // «остановлено».
    void stopInABoxEndsTheRunWithAReport() {
        Program p;
        MainWindow& w = p.mainWindow;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString dir = folder_->path();
        // The run takes them in this order, whatever the case: Shar.mp3 already has its name, а
        // and б are renamed, and Шар.mp3 meets the existing Shar.mp3 and brings up the box. ю and
        // я come after it and must stay as they are.
        for (const char* name : {"Shar.mp3", "а.mp3", "б.mp3", "Шар.mp3", "ю.mp3", "я.mp3"}) {
            WriteFile(dir + QLatin1Char('/') + QString::fromUtf8(name));
        }
        QString totals;
        QTimer answerer;
        answerer.setInterval(5);
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<FailureBox*>(modal);
                box != nullptr && box->isVisible() && box->isActiveWindow()) {
                quillow::test::AltKey(QApplication::focusWidget(), U'О');
            } else if (auto* report = qobject_cast<ReportDialog*>(modal);
                       report != nullptr && report->isVisible()) {
                // Read before the report is closed, while its labels still belong to an open
                // dialog.
                totals = Child<QLabel>(*report, "totalsLabel")->text();
                report->close();
            }
        });
        answerer.start();
        Child<FolderEdit>(w, "folderEdit")->setText(dir);
        QTest::mouseClick(Child<FlatButton>(w, "startButton"), Qt::LeftButton);
        QTRY_VERIFY(!totals.isEmpty());
        QCOMPARE(Names(dir), QStringList({"Shar.mp3", "a.mp3", "b.mp3", "Шар.mp3", "ю.mp3",
                                          "я.mp3"}));
        // Two renamed, one already right, one failed and two not reached make six. The counter
        // says 4/6, since it includes the file at which the run was stopped.
        QCOMPARE(totals, QStringLiteral("Запуск остановлен.\nПереименовано: 2\n"
                                        "Уже с нужным именем: 1\nС ошибкой: 1\nНе обработано: 2"));
        QCOMPARE(Child<QLabel>(w, "statusLabel")->text(), QStringLiteral("Файлов:  4/6"));
        QCOMPARE(Child<QLabel>(w, "statusNote")->text(), QStringLiteral("остановлено"));
        QVERIFY(!Child<QLabel>(w, "statusNote")->isHidden());
    }

    // A long run: while files go the counter and the gauge are painted 10 to
    // 20 times a second (by the run's clock, which the test drives: each file
    // takes 3 to 11 ms), the last count at once; Esc or closing stops the run
    // after the file in hand, and other input meanwhile is not taken.
    void longRunRepaintsTenToTwentyTimesASecondAndStops_data() {
        QTest::addColumn<QString>("stop");
        QTest::newRow("to the end") << QString();
        QTest::newRow("Esc") << QStringLiteral("Esc");
        QTest::newRow("close") << QStringLiteral("close");
    }

    void longRunRepaintsTenToTwentyTimesASecondAndStops() {
        using std::chrono::milliseconds;
        QFETCH(QString, stop);
        // QUILLOW_LONG_RUN_FILES: a longer run, by hand (the stop comes at the
        // same share of it).
        const int kFiles = qEnvironmentVariableIntValue("QUILLOW_LONG_RUN_FILES") >= 2000
                               ? qEnvironmentVariableIntValue("QUILLOW_LONG_RUN_FILES")
                               : 2000;
        // The share is kept for longer runs: 2000 files stop from 832, 4000 from 1664.
        const int kStopFrom = kFiles * 832 / 2000;
        const QString ofTotal = QStringLiteral("/%1").arg(kFiles);
        Program p;
        MainWindow& w = p.mainWindow;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString dir = folder_->path();
        for (int i = 0; i < kFiles; ++i) {
            // Padded to five digits, so the names have one length and sort in the order of their
            // numbers.
            WriteFile(dir + QStringLiteral("/ветер%1.mp3").arg(i, 5, 10, QLatin1Char('0')));
        }
        using Clock = quillow::frontend::WindowRunView::Clock;
        Clock::time_point now{};
        int turn = 0;
        // Time moves only when the run reads this clock, by 3 to 11 ms in turn; nine readings make
        // 63 ms. The rate of painting can thus be checked without depending on the machine's
        // speed.
        w.SetClockForTests([&] {
            now += milliseconds(3 + turn++ % 9);
            return now;
        });
        // Each paint of the counter during the run, with its text and time,
        // and the gauge's paints.
        struct PaintWatch : QObject {
            QLabel* status = nullptr;
            QWidget* gauge = nullptr;
            MainWindow* window = nullptr;
            // Points at the test's time, so that noting the moment of a paint does not move the
            // clock as a reading would.
            const Clock::time_point* now = nullptr;
            QString stop;
            int stopFrom = 0;
            std::vector<std::pair<int, Clock::time_point>> statusPaints;  // count, when
            std::vector<int> gaugePaints;
            // -1 until the stop has been asked for; afterwards the count on view at that moment.
            int stoppedAt = -1;
            bool eventFilter(QObject* watched, QEvent* event) override {
                // Paints before the start and after the end, such as those of the window being
                // shown, would upset the intervals.
                if (event->type() != QEvent::Paint || !window->running()) return false;
                if (watched == gauge) gaugePaints.push_back(window->findChild<FlatGauge*>()->value());
                if (watched != status) return false;
                // Takes the count out of the text: from "Файлов:  37/2000" the part after the last
                // space is "37/2000", and what stands before the slash is 37.
                const int count = status->text().section(QLatin1Char(' '), -1).section(
                    QLatin1Char('/'), 0, 0).toInt();
                statusPaints.emplace_back(count, *now);
                // The counter skips numbers between paints, so the stop comes at the first count
                // that has reached the limit, and then not again.
                if (!stop.isEmpty() && stoppedAt < 0 && count >= stopFrom) {
                    stoppedAt = count;
                    if (stop == QStringLiteral("Esc")) {
                        // Posted, not sent: the key is handled when the run next looks for events,
                        // not inside this paint. The queue takes ownership of the event, which is
                        // why it is made with new.
                        QCoreApplication::postEvent(
                            window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
                    } else {
                        QMetaObject::invokeMethod(window, "close", Qt::QueuedConnection);
                    }
                    // Clicks and other keys are not taken meanwhile.
                    QCoreApplication::postEvent(
                        window->findChild<QWidget*>(QStringLiteral("tagsChoice")),
                        new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5),
                                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
                }
                // The labels have to paint themselves after the filter has noted it.
                return false;
            }
        } watch;
        watch.status = Child<QLabel>(w, "statusLabel");
        watch.gauge = Child<FlatGauge>(w, "progressGauge");
        watch.window = &w;
        watch.now = &now;
        watch.stop = stop;
        watch.stopFrom = kStopFrom;
        watch.status->installEventFilter(&watch);
        watch.gauge->installEventFilter(&watch);

        // A stopped run ends with its report, a closed window without one.
        QString reported;
        std::shared_ptr<bool> reportSeen;
        if (stop == QStringLiteral("Esc")) {
            // Set up before the click, because the report holds up the code that follows it. The
            // shared flag tells later whether a modal window was really answered.
            reportSeen = AnswerNextModal(
                [&](QWidget* modal) {
                    reported = Child<QLabel>(*modal, "totalsLabel")->text();
                    modal->close();
                },
                120000);
        }
        Child<FolderEdit>(w, "folderEdit")->setText(dir);
        QTest::mouseClick(Child<FlatButton>(w, "startButton"), Qt::LeftButton);
        // The click returns when the run has ended, and for Esc after the report has been closed
        // as well.
        QVERIFY(!w.running());

        // In a stopped run the count seen at the stop must also be the final one: the file in hand
        // was the last.
        const int done = stop.isEmpty() ? kFiles : watch.stoppedAt;
        if (reportSeen) {
            QVERIFY(*reportSeen);
            QCOMPARE(reported, QStringLiteral("Запуск остановлен.\nПереименовано: %1\n"
                                              "Уже с нужным именем: 0\nС ошибкой: 0\n"
                                              "Не обработано: %2")
                                   .arg(done)
                                   .arg(kFiles - done));
            QCOMPARE(Child<QLabel>(w, "statusNote")->text(), QStringLiteral("остановлено"));
        }
        // In a stopped run this also fails when the stop was not asked for, as the count is then
        // still -1.
        QVERIFY(done >= kStopFrom);
        const auto& paints = watch.statusPaints;
        // The checks below read paints[1] and compare neighbours, so fewer than three would leave
        // them without a subject.
        QVERIFY(paints.size() >= 3);
        // Once before the files, then every 50 to 100 ms, the last count at once.
        QCOMPARE(paints[1].first, 0);
        // Begins at the first paint after the opening 0 and leaves out the last, which comes at
        // once however short the time since the one before.
        for (std::size_t i = 2; i + 1 < paints.size(); ++i) {
            const auto gap = paints[i].second - paints[i - 1].second;
            QVERIFY2(gap >= milliseconds(50) && gap < milliseconds(100),
                     qPrintable(QString::number(paints[i].first)));
            QVERIFY(paints[i].first > paints[i - 1].first);  // each count painted once
        }
        const double seconds =
            std::chrono::duration<double>(paints.back().second - paints[1].second).count();
        // From paints[1] to the last there are size - 2 intervals; 200 paints would give 198. Gaps
        // of 50 to 100 ms make 10 to 20 a second.
        const double perSecond = (paints.size() - 2) / seconds;
        QVERIFY2(perSecond >= 10 && perSecond <= 20, qPrintable(QString::number(perSecond)));
        QCOMPARE(paints.back().first, done);
        // The gauge is painted with the counter, and only when its value moved.
        QVERIFY(!watch.gaugePaints.empty());
        // A count can go up without moving the percentage. With 2000 files one per cent is 20
        // files, so the gauge may be painted less often than the counter but not more.
        QVERIFY(watch.gaugePaints.size() <= paints.size());
        QCOMPARE(watch.gaugePaints.back(), quillow::frontend::RunPercent(done, kFiles));
        QCOMPARE(watch.status->text(), QStringLiteral("Файлов:  %1").arg(done) + ofTotal);
        const QStringList names = Names(dir);
        // The pattern asks for the whole new name, so a half finished or altered name would not be
        // counted as renamed.
        QCOMPARE(names.filter(QRegularExpression(QStringLiteral("^veter\\d+\\.mp3$"))).size(),
                 done);
        QCOMPARE(names.size(), kFiles);
        // The mouse press posted on the tags choice during the run has not been carried out,
        // neither then nor afterwards.
        QVERIFY(Child<CaptionlessRadio>(w, "transliterateChoice")->isChecked());
        if (stop == QStringLiteral("close")) {
            // The window closes after the run has stopped, possibly by a later event, so this is
            // waited for.
            QTRY_VERIFY(!w.isVisible());
        } else {
            QVERIFY(w.isVisible());
            QVERIFY(watch.status->isVisible());
        }
    }

    // A path pasted in quotes is written back without them; a folder or a
    // file dropped on the window fills the box with the folder.
    void quotedFolderAndDropsFillTheBox() {
        Program p;
        MainWindow& w = p.mainWindow;
        const QString dir = folder_->path();
        WriteFile(dir + QStringLiteral("/song.mp3"));
        auto* edit = Child<FolderEdit>(w, "folderEdit");
        // The quotes go as soon as the text is set, and the button is enabled by the path between
        // them.
        edit->setText(QLatin1Char('"') + dir + QLatin1Char('"'));
        QCOMPARE(edit->text(), dir);
        QVERIFY(Child<FlatButton>(w, "startButton")->isEnabled());
        // When the path in quotes names no folder, the text stays as typed, quotes included, and
        // the button stays off.
        const QString missing = QLatin1Char('"') + dir + QStringLiteral("/missing\"");
        edit->setText(missing);
        QCOMPARE(edit->text(), missing);
        QVERIFY(!Child<FlatButton>(w, "startButton")->isEnabled());

        // The folder itself and a file inside it must both give the folder.
        for (const QString& dropped : {dir, dir + QStringLiteral("/song.mp3")}) {
            // Emptied for each turn, so that the second drop cannot pass on the text of the first.
            edit->clear();
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(dropped)});
            QDragEnterEvent enter(QPoint(200, 100), Qt::CopyAction, &data, Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(&w, &enter);
            // A window that does not accept the entry is not offered the drop by Qt. Events sent
            // by hand skip that rule, so it is checked here.
            QVERIFY(enter.isAccepted());
            QDropEvent drop(QPointF(200, 100), Qt::CopyAction, &data, Qt::LeftButton,
                            Qt::NoModifier);
            QApplication::sendEvent(&w, &drop);
            QCOMPARE(edit->text(), dir);
        }
    }

    // The counter stays, reading 0/0, and the note above it says why; the
    // next run that finds files takes the note away.
    void runOverAFolderWithoutMatchesShowsNoFiles() {
        Program p;
        MainWindow& w = p.mainWindow;
        QVERIFY(Child<QLabel>(w, "statusNote")->isHidden());
        WriteFile(folder_->path() + QStringLiteral("/ветер.mp3"));
        Child<FolderEdit>(w, "folderEdit")->setText(folder_->path());
        auto* box = Child<ExtensionBox>(w, "extensionBox");
        // Set without the focus entering or leaving the box: the run goes by the text on view,
        // whether or not it has joined the list.
        box->setEditText(QStringLiteral("flac"));
        QTest::mouseClick(Child<FlatButton>(w, "startButton"), Qt::LeftButton);
        QVERIFY(!Child<QLabel>(w, "statusLabel")->isHidden());
        QVERIFY(!Child<FlatGauge>(w, "progressGauge")->isHidden());
        QCOMPARE(Child<QLabel>(w, "statusLabel")->text(), QStringLiteral("Файлов:  0/0"));
        QVERIFY(!Child<QLabel>(w, "statusNote")->isHidden());
        QCOMPARE(Child<QLabel>(w, "statusNote")->text(),
                 QStringLiteral("ни один файл не подходит под «*.flac»"));
        // The index just past the layout's items is the fixed entry for every audio file. The
        // folder holds ветер.mp3, yet no audio is found: this entry looks at the contents, and the
        // file holds just the word "audio".
        box->setCurrentIndex(static_cast<int>(quillow::test::kLayoutItems.size()));
        QTest::mouseClick(Child<FlatButton>(w, "startButton"), Qt::LeftButton);
        QCOMPARE(Child<QLabel>(w, "statusNote")->text(), QStringLiteral("в папке нет аудиофайлов"));
        // Back to mp3, which goes by the name alone. The same file is now found and renamed, and
        // the note disappears.
        box->setCurrentIndex(0);
        QTest::mouseClick(Child<FlatButton>(w, "startButton"), Qt::LeftButton);
        QCOMPARE(Child<QLabel>(w, "statusLabel")->text(), QStringLiteral("Файлов:  1/1"));
        QVERIFY(Child<QLabel>(w, "statusNote")->isHidden());
    }

    // "flac" typed in full; then every audio file, chosen from the list: the
    // files that come with an album stay as they are, in both actions.
    void flacTypedAndEveryAudioFile_data() {
        // The rows give the names expected in each action. Extensions stay as they were, and the
        // file without one gets none: "ночь" becomes "noch'" by letters and "Kino - Noch" by its
        // tags.
        QTest::addColumn<bool>("fromTags");
        QTest::addColumn<QStringList>("audio");
        QTest::newRow("transliterate")
            << false << QStringList({"groza.opus", "noch'", "pesnya.flac", "veter.mp3"});
        QTest::newRow("from tags") << true
                                   << QStringList({"Kino - Noch", "Ветер - Песня.flac",
                                                   "Ветер - Песня.mp3", "Ёлка - Гроза.opus"});
    }

    void flacTypedAndEveryAudioFile() {
        QFETCH(bool, fromTags);
        QFETCH(QStringList, audio);
        Program p;
        MainWindow& w = p.mainWindow;
        QVERIFY(QTest::qWaitForWindowActive(&w));
        const QString dir = folder_->path();
        const QString fixtures = QStringLiteral(QUILLOW_TAG_FIXTURES "/containers/");
        QVERIFY(QFile::copy(fixtures + "flac-mutagen.flac", dir + "/песня.flac"));
        QVERIFY(QFile::copy(fixtures + "flac-named.mp3", dir + "/ветер.mp3"));
        QVERIFY(QFile::copy(fixtures + "opus-mutagen.opus", dir + "/гроза.opus"));
        // Has no extension, so only its contents can show that it is audio. It must be found by
        // the fixed entry and not by "flac".
        WriteFile(dir + "/ночь", Id3v23("Kino", "Noch") + QByteArray("\xFF\xFB\x90\x64", 4));
        // The files that come with an album: a picture, a playlist and a cue sheet. The last two
        // name ветер.mp3 in their text and are not rewritten when that file gets a new name.
        WriteFile(dir + "/обложка.jpg", QByteArray("\xFF\xD8\xFF\xE0JFIF", 8));
        WriteFile(dir + "/альбом.m3u", "#EXTM3U\nветер.mp3\n");
        WriteFile(dir + "/альбом.cue", "FILE \"ветер.mp3\" WAVE\n");
        if (fromTags) {
            QTest::mouseClick(Child<ClickLabel>(w, "tagsLabel"), Qt::LeftButton);
        }
        Child<FolderEdit>(w, "folderEdit")->setText(dir);
        auto* box = Child<ExtensionBox>(w, "extensionBox");
        box->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), QStringLiteral("FLAC"));
        QCOMPARE(box->currentText(), QStringLiteral("flac"));  // completed to the item
        QTest::mouseClick(Child<FlatButton>(w, "startButton"), Qt::LeftButton);
        // Just песня.flac matches; the others are left for the second run.
        QCOMPARE(Child<QLabel>(w, "statusLabel")->text(), QStringLiteral("Файлов:  1/1"));

        box->setCurrentIndex(box->count() - 1);
        QCOMPARE(box->currentText(), QStringLiteral("все аудиофайлы"));
        QTest::mouseClick(Child<FlatButton>(w, "startButton"), Qt::LeftButton);
        // The file renamed by the first run is counted again, as one that already has its name,
        // which makes four.
        QCOMPARE(Child<QLabel>(w, "statusLabel")->text(), QStringLiteral("Файлов:  4/4"));
        QStringList expected = audio + QStringList({"альбом.cue", "альбом.m3u", "обложка.jpg"});
        // Sorted by the same rule as Names(), so the lists can be joined without minding their
        // order.
        expected.sort();
        QCOMPARE(Names(dir), expected);
        // Never an item of its own, never stored.
        QCOMPARE(quillow::test::Items(box), quillow::test::kLayoutItems);
    }

    void tagRunAsksWhenTagsDisagree() {
        Program p;
        MainWindow& w = p.mainWindow;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString dir = folder_->path();
        // Each file stands for one case. one and two hold tags that differ and bring a question;
        // three and five have a single tag; four has none and keeps its name; six has two tags
        // that agree and is not asked about.
        WriteFile(dir + "/one.mp3",
                  Id3v23("Artist2", "Title2") + "audio" + Id3v1("Artist1", "Title1"));
        WriteFile(dir + "/two.mp3", Id3v23("Band2", "Song2") + "audio" + Id3v1("Band1", "Song1"));
        WriteFile(dir + "/three.mp3", QByteArray("audio") + Id3v1("Solo", "Tune"));
        WriteFile(dir + "/four.mp3", "no tags at all");
        WriteFile(dir + "/five.mp3", QByteArray("audio") + Id3v1("Solo", "Tune"));
        WriteFile(dir + "/six.mp3", Id3v23("Same", "Name") + "audio" + Id3v1("Same", "Name"));

        QTest::mouseClick(Child<ClickLabel>(w, "tagsLabel"), Qt::LeftButton);
        QVERIFY(Child<CaptionlessRadio>(w, "tagsChoice")->isChecked());
        // The two helpers watch for different windows: this one answers the tag question, the
        // recorder below takes the error box.
        QuestionAnswerer answerer({{"one.mp3", 1}, {"two.mp3", 2}});
        BoxRecorder boxes;
        Child<FolderEdit>(w, "folderEdit")->setText(dir);
        QTest::mouseClick(Child<FlatButton>(w, "startButton"), Qt::LeftButton);

        // Two questions for six files, in the order of the run.
        QCOMPARE(answerer.asked, QStringList({"one.mp3", "two.mp3"}));
        QVERIFY(answerer.startedWithTwo);
        QCOMPARE(answerer.lines[0],
                 QStringList({"Исполнитель:     Artist1", "Название:           Title1",
                              "Исполнитель:     Artist2", "Название:           Title2"}));
        // "five.mp3" comes before "three.mp3" and takes the name both tags give.
        QCOMPARE(boxes.boxes.size(), size_t(1));
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("three.mp3 - ошибка переименования файла."));
        // one follows version 1, as chosen; two keeps version 2, the choice the dialog opens with.
        // three.mp3 stays because Solo - Tune.mp3 was already taken.
        QCOMPARE(Names(dir),
                 QStringList({"Artist1 - Title1.mp3", "Band2 - Song2.mp3", "Same - Name.mp3",
                              "Solo - Tune.mp3", "four.mp3", "three.mp3"}));
        QCOMPARE(Child<QLabel>(w, "statusLabel")->text(), QStringLiteral("Файлов:  6/6"));
    }

    // "Apply to all files" answers the remaining questions of the run, and
    // only of that run.
    void answerForAllFilesHoldsForTheRun() {
        Program p;
        MainWindow& w = p.mainWindow;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString dir = folder_->path();
        // All four files have tags that differ, and the words tell them apart: New and Two come
        // from version 2, Old and One from version 1.
        for (const char* name : {"a", "b", "c", "d"}) {
            WriteFile(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".mp3"),
                      Id3v23(QByteArray("New") + name, "Two") + "audio" +
                          Id3v1(QByteArray("Old") + name, "One"));
        }
        QStringList asked;
        QTimer answerer;
        answerer.setInterval(5);
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<TagVersionDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible()) {
                return;
            }
            const QString file = Child<QLabel>(*dialog, "fileNameLabel")->text();
            asked << file;
            // b.mp3: version 1 for it and all the files after it.
            if (file == QStringLiteral("b.mp3")) {
                Child<CaptionRadio>(*dialog, "version1Choice")->click();
                Child<CaptionCheckBox>(*dialog, "applyToAllChoice")->click();
            }
            Child<FlatButton>(*dialog, "okButton")->click();
        });
        answerer.start();
        QTest::mouseClick(Child<ClickLabel>(w, "tagsLabel"), Qt::LeftButton);
        Child<FolderEdit>(w, "folderEdit")->setText(dir);
        QTest::mouseClick(Child<FlatButton>(w, "startButton"), Qt::LeftButton);
        QCOMPARE(asked, QStringList({"a.mp3", "b.mp3"}));
        // a has its version 2 name. b, c and d have version 1 names, although c and d were not
        // asked about.
        QCOMPARE(Names(dir), QStringList({"Newa - Two.mp3", "Oldb - One.mp3", "Oldc - One.mp3",
                                          "Oldd - One.mp3"}));
        // The next run asks again, from its first file.
        QTest::mouseClick(Child<FlatButton>(w, "startButton"), Qt::LeftButton);
        // The tags still differ, so the four files bring four questions again. None is called
        // b.mp3 any more, so each is answered by OK and the box for all files stays unticked.
        QCOMPARE(asked.size(), 2 + 4);
    }

    // Files of other containers, the extension typed: a WAV whose LIST-INFO
    // and id3 chunk differ is asked about in the words for its two tags.
    void tagRunOverTypedExtension() {
        Program p;
        MainWindow& w = p.mainWindow;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString dir = folder_->path();
        const QString fixtures = QStringLiteral(QUILLOW_TAG_FIXTURES "/containers/");
        // The FLAC file is there to be passed over: it does not match the typed wav and keeps its
        // name.
        for (const char* name : {"wav-info-and-id3.wav", "wav-info-utf8.wav", "flac-mutagen.flac"})
            QVERIFY(QFile::copy(fixtures + name, dir + "/" + name));

        QTest::mouseClick(Child<ClickLabel>(w, "tagsLabel"), Qt::LeftButton);
        auto* box = Child<ExtensionBox>(w, "extensionBox");
        box->setFocus();
        box->lineEdit()->selectAll();
        // "w" first completes to wma, "wa" then to wav, so the text is right only after the keys
        // have replaced the highlighted rest.
        QTest::keyClicks(box->lineEdit(), QStringLiteral("wav"));
        QCOMPARE(box->currentText(), QStringLiteral("wav"));
        QuestionAnswerer answerer({{"wav-info-and-id3.wav", 1}});
        Child<FolderEdit>(w, "folderEdit")->setText(dir);
        QTest::mouseClick(Child<FlatButton>(w, "startButton"), Qt::LeftButton);

        // The second WAV file has nothing that disagrees and is renamed without a question.
        QCOMPARE(answerer.asked, QStringList({"wav-info-and-id3.wav"}));
        QCOMPARE(answerer.tags[0],
                 QStringList({QStringLiteral("У данного файла есть два тэга с разными данными.\n"
                                             "Выберите тэг для переименования данного\nфайла."),
                              QStringLiteral("  RIFF INFO: "),
                              // the digit marked as the choice's accelerator
                              QStringLiteral("  ID3-тэги, версия &2.x: ")}));
        // Answer 1 picks the first of the two tags, here RIFF INFO, so the new name comes from it
        // and not from the ID3 chunk.
        QCOMPARE(Names(dir), QStringList({"Info Band - Info Song.wav", "flac-mutagen.flac",
                                          "Ветер - Песня.wav"}));
    }

    // The choices have no caption, so a click on the label beside one has to select it. Both
    // buttons are checked each time, as a pair must not end up with two chosen or none.
    void labelsSelectTheirActions() {
        Program p;
        MainWindow& w = p.mainWindow;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::mouseClick(Child<ClickLabel>(w, "tagsLabel"), Qt::LeftButton);
        QVERIFY(Child<CaptionlessRadio>(w, "tagsChoice")->isChecked() &&
                !Child<CaptionlessRadio>(w, "transliterateChoice")->isChecked());
        // A second click on the chosen action must not switch it off.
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

    // Calls the window as a run does, without a run, to reach values a run would not give.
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
        // The label must grow with its text, or a longer count would be cut off.
        QCOMPARE(Child<QLabel>(w, "statusLabel")->size(),
                 Child<QLabel>(w, "statusLabel")->sizeHint());
        // One call shows or hides the counter and the gauge together.
        w.SetStatusVisible(true);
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
        // The temporary folder may lie behind a symbolic link. With the canonical path the
        // comparisons with what the browser gives back hold in that case too.
        const QString dir = QDir(folder_->path()).canonicalPath();
        const QString inner = dir + QStringLiteral("/inner");
        QVERIFY(QDir().mkpath(inner));
        // A text that names no folder, so the browser cannot open there and must fall back.
        Child<FolderEdit>(w, "folderEdit")->setText(QStringLiteral("typed"));
        Child<FolderEdit>(w, "folderEdit")->setFocus();

        // Ctrl+O opens the browser; the box names no folder and nothing was
        // highlighted before: it opens at the user's home (no music folder here).
        QString title;
        // Starts as a text no folder has, so that a browser whose path was not read cannot pass
        // for one with an empty path.
        QString highlightedAtStart = QStringLiteral("unset");
        bool okAtStart = true;
        bool okAfterHighlight = false;
        QString statusLine;
        // Prepared before the key is pressed, because the browser keeps the test waiting until it
        // is closed. The values are kept outside the lambda and compared afterwards, when the
        // dialog is gone.
        auto first = AnswerNextModal([&](QWidget* modal) {
            auto* browser = qobject_cast<quillow::ui::FolderBrowser*>(modal);
            QVERIFY(browser != nullptr);
            title = browser->windowTitle();
            highlightedAtStart = browser->highlightedPath();
            okAtStart = browser->okButton()->isEnabled();
            browser->highlight(inner);
            okAfterHighlight = browser->okButton()->isEnabled();
            statusLine = browser->statusLine()->text();
            browser->okButton()->click();
        });
        QTest::keyClick(Child<FolderEdit>(w, "folderEdit"), Qt::Key_O, Qt::ControlModifier);
        // Shows that the lambda ran. Without it the values below would still be those they began
        // with.
        QVERIFY(*first);
        QVERIFY(okAfterHighlight);
        // The path, shortened in the middle when the temporary folder's is long.
        const QString shownStart = statusLine.section(QChar(0x2026), 0, 0);
        const QString shownEnd = statusLine.section(QChar(0x2026), 1);
        QVERIFY2(statusLine == inner || (statusLine.count(QChar(0x2026)) == 1 &&
                                         inner.startsWith(shownStart) && inner.endsWith(shownEnd)),
                 qPrintable(statusLine));
        QCOMPARE(title, QStringLiteral("Выберите папку с файлами"));
        QCOMPARE(highlightedAtStart, QDir::toNativeSeparators(QDir::homePath()));
        QVERIFY(okAtStart);
        QCOMPARE(Child<FolderEdit>(w, "folderEdit")->text(), QDir::toNativeSeparators(inner));
        // The focus was in the folder box when the browser opened and is on the chosen action
        // afterwards, after OK as well as after Cancel.
        QCOMPARE(w.focusWidget(),
                 static_cast<QWidget*>(Child<CaptionlessRadio>(w, "transliterateChoice")));
        QVERIFY(Child<CaptionlessRadio>(w, "transliterateChoice")->isChecked());

        // Cancel leaves the text; the next browse opens at the folder the box
        // names, before the last highlight.
        Child<FolderEdit>(w, "folderEdit")->setText(dir);
        QString preselected;
        auto second = AnswerNextModal([&](QWidget* modal) {
            auto* browser = qobject_cast<quillow::ui::FolderBrowser*>(modal);
            QVERIFY(browser != nullptr);
            preselected = browser->highlightedPath();
            // Highlighted and then cancelled: the box keeps its text, but the highlight is
            // remembered for the next time.
            browser->highlight(QStringLiteral("/"));
            browser->reject();
        });
        QTest::mouseClick(Child<FolderEdit>(w, "folderEdit")->browseButton(), Qt::LeftButton);
        QVERIFY(*second);
        QCOMPARE(preselected, QDir::toNativeSeparators(dir));
        QCOMPARE(Child<FolderEdit>(w, "folderEdit")->text(), dir);
        QCOMPARE(w.focusWidget(),
                 static_cast<QWidget*>(Child<CaptionlessRadio>(w, "transliterateChoice")));
        QCOMPARE(w.lastBrowsedFolder(), QStringLiteral("/"));

        // A box that names no folder: the last highlight. The root keeps its
        // separator when chosen.
        Child<FolderEdit>(w, "folderEdit")->setText(QStringLiteral("typed"));
        auto third = AnswerNextModal([&](QWidget* modal) {
            auto* browser = qobject_cast<quillow::ui::FolderBrowser*>(modal);
            QVERIFY(browser != nullptr);
            QCOMPARE(browser->highlightedPath(), QStringLiteral("/"));
            browser->okButton()->click();
        });
        Child<FolderEdit>(w, "folderEdit")->browseButton()->click();
        QVERIFY(*third);
        // A separator is normally taken off the end, but for the root it is the whole path and has
        // to stay.
        QCOMPARE(Child<FolderEdit>(w, "folderEdit")->text(), QStringLiteral("/"));
    }

    // The browser opens at the box's folder, open: its folders, and its
    // audio files greyed (not to be chosen); no other file.
    void browserShowsTheFoldersAudioFilesGreyed() {
        Program p;
        MainWindow& w = p.mainWindow;
        QVERIFY(QTest::qWaitForWindowActive(&w));
        const QString dir = QDir(folder_->path()).canonicalPath();
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/CD1")));
        // Both names are Cyrillic, one extension is in capitals, and the contents are not real
        // audio. The browser therefore goes by the extension, without regard to case, unlike the
        // fixed entry of the extension box.
        WriteFile(dir + QStringLiteral("/ветер.mp3"));
        WriteFile(dir + QStringLiteral("/гроза.FLAC"));
        WriteFile(dir + QStringLiteral("/cover.jpg"));
        WriteFile(dir + QStringLiteral("/album.cue"));
        Child<FolderEdit>(w, "folderEdit")->setText(dir);
        // A map, so the order in which the browser lists its rows plays no part in the comparison.
        QMap<QString, bool> rows;  // name, enabled
        QString highlighted;
        bool expanded = false;
        auto browse = AnswerNextModal([&](QWidget* modal) {
            auto* browser = qobject_cast<quillow::ui::FolderBrowser*>(modal);
            QVERIFY(browser != nullptr);
            highlighted = browser->highlightedPath();
            const QModelIndex folder = browser->tree()->currentIndex();
            QAbstractItemModel* model = browser->tree()->model();
            // The model reads the folder in the background.
            QElapsedTimer clock;
            clock.start();
            // Three rows are expected: CD1 and the two audio files. qWait lets the model's results
            // arrive, and the five seconds keep a failure from holding the test for ever; the
            // comparisons below then report it.
            while ((model->rowCount(folder) < 3 || !browser->tree()->isExpanded(folder)) &&
                   clock.elapsed() < 5000) {
                QTest::qWait(10);
            }
            expanded = browser->tree()->isExpanded(folder);
            for (int row = 0; row < model->rowCount(folder); ++row) {
                const QModelIndex item = model->index(row, 0, folder);
                // A row without this flag is shown grey and cannot be chosen.
                rows[item.data().toString()] = (item.flags() & Qt::ItemIsEnabled) != 0;
            }
            browser->reject();
        });
        Child<FolderEdit>(w, "folderEdit")->browseButton()->click();
        QVERIFY(*browse);
        QCOMPARE(highlighted, dir);
        QVERIFY(expanded);
        // cover.jpg and album.cue are not in the map: they are not greyed but left out.
        QCOMPARE(rows, (QMap<QString, bool>{
                           {"CD1", true}, {"ветер.mp3", false}, {"гроза.FLAC", false}}));
    }

    void closingStoresTheListOnce() {
        // Declared before the Program, which keeps using it until its own end.
        WatchingStore store;
        {
            Program p(&store);
            QVERIFY(QTest::qWaitForWindowExposed(&p.mainWindow));
            QVERIFY(p.mainWindow.close());
        }
        // Counted after the Program has gone, so a second write while the window is taken down
        // would show as 2.
        QCOMPARE(store.stores, 1);
        QCOMPARE(store.stored, QStringLiteral("mp3\r\nwma\r\nwav\r\nflac\r\nogg\r\nopus\r\nm4a\r\n"));
    }

    void aFailureToStoreIsShownAndTheProgramStillEnds() {
        FailingStore store;
        Program p(&store);
        QVERIFY(QTest::qWaitForWindowExposed(&p.mainWindow));
        // Set up after the window is on view and before it closes, so what it records comes from
        // the closing.
        BoxRecorder boxes;
        // The failed write does not keep the window open: close() still succeeds once the box has
        // been answered.
        QVERIFY(p.mainWindow.close());
        QCOMPARE(boxes.boxes.size(), size_t(1));
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("Quillow"));
        QCOMPARE(boxes.boxes[0].text, QStringLiteral("Failed to set data for 'Extensions'"));
        QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
        QVERIFY(!p.mainWindow.isVisible());
    }

    void firstCloseStoresTheLayoutList() {
        // Without this the file found later could be an old one.
        QVERIFY(!QFile::exists(SettingsFile()));
        {
            Program p;
            QVERIFY(QTest::qWaitForWindowExposed(&p.mainWindow));
            p.mainWindow.close();
        }
        QVERIFY(QFile::exists(SettingsFile()));
        // The test writes below the configuration folder set for it by the environment, not just
        // anywhere the platform chooses.
        QVERIFY(SettingsFile().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                           QStringLiteral("Brantmere"), QStringLiteral("Quillow"));
        const QVariant value = settings.value(QStringLiteral("1.1/Extensions"));
        // Read back as one string. A list type would be refused at the next start as invalid data.
        QCOMPARE(value.typeId(), int(QMetaType::QString));
        QCOMPARE(value.toString().toUtf8(),
                 QByteArray("mp3\r\nwma\r\nwav\r\nflac\r\nogg\r\nopus\r\nm4a\r\n"));
        // The extension list is all the program stores; a further key would fail here.
        QCOMPARE(settings.allKeys(), QStringList({"1.1/Extensions"}));
        // On Linux the value is a line of the configuration file, CR and LF escaped.
        QFile file(SettingsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The key "1.1/Extensions" appears as the group [1.1] with the entry Extensions. The whole
        // file is compared, so another line, another order or quotes round the value would show.
        QCOMPARE(file.readAll(),
                 QByteArray("[1.1]\nExtensions=mp3\\r\\nwma\\r\\nwav\\r\\nflac\\r\\nogg\\r\\nopus\\r\\nm4a\\r\\n\n"));
    }
};

// Stands after the class, and the moc code below after that, because both need the full
// declaration.
QUILLOW_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
