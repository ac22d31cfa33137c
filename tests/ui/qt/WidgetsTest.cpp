// The small controls of our own and the error box text rule.
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QButtonGroup>
#include <QSignalSpy>
#include <QUrl>

#include "ErrorBox.h"
#include "FolderBrowser.h"
#include <QPushButton>
#include "Pictures.h"
#include "Style.h"
#include "TestSupport.h"
#include "Widgets.h"

using quillow::test::Child;
using namespace quillow::ui;

namespace {
// The expected colours are converted from the front end's own constants, so a change of shade
// there reaches these checks by itself and no number is kept twice.
const QColor kGaugeBar = toQColor(quillow::frontend::kGaugeBar);
const QColor kGaugeBorder = toQColor(quillow::frontend::kGaugeBorder);
const QColor kWindowWhite = toQColor(quillow::frontend::kWindowWhite);
const QColor kButtonFace = toQColor(quillow::frontend::kButtonFace);
const QColor kVisitedLink = toQColor(quillow::frontend::kVisitedLink);
}  // namespace

// Stands in for the mail program. QDesktopServices calls the handler by method name through the
// meta-object system, so the class needs Q_OBJECT and open has to be a slot taking a QUrl. It just
// notes the address, so no mail program is started.
class MailHandler : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

class WidgetsTest : public QObject {
    Q_OBJECT

private slots:
    void gaugeClampsAndShowsPercent() {
        QWidget window;
        FlatGauge gauge(&window);
        gauge.setGeometry(0, 0, 101, 24);
        struct Case {
            int given;
            int shown;
            const char* text;
        };
        const Case cases[] = {{40, 40, "40 %"},
                              {150, 100, "100 %"},
                              {-5, 0, "0 %"},
                              {100, 100, "100 %"},
                              {0, 0, "0 %"}};
        // The text has to follow the clamped value, not the given one: 150 is kept as 100 and
        // reads "100 %", and -5 is kept as 0 and reads "0 %".
        for (const Case& c : cases) {
            gauge.setValue(c.given);
            QCOMPARE(gauge.value(), c.shown);
            QCOMPARE(gauge.text(), QString::fromLatin1(c.text));
        }
    }

    void gaugeDrawsBarAndTextInTwoColours() {
        QWidget window;
        FlatGauge gauge(&window);
        gauge.setGeometry(0, 0, 101, 24);
        gauge.setValue(50);
        // grab() renders the widget into a pixmap without the window being shown. At 50 of 100 on
        // a width of 101 the bar ends near x = 50, so x = 5 lies well inside it and x = 95 well
        // outside. Row 3 is above the rows scanned for text below.
        const QImage image = gauge.grab().toImage();
        // Bar on the left half, background on the right, grey border.
        QCOMPARE(QColor(image.pixel(5, 3)), kGaugeBar);
        QCOMPARE(QColor(image.pixel(95, 3)), kWindowWhite);
        QCOMPARE(QColor(image.pixel(0, 10)), kGaugeBorder);
        // The centred text: white pixels inside the bar, bar-coloured ones right of it.
        bool whiteOverBar = false;
        bool blueOverBackground = false;
        // One matching pixel on each side is enough, because the glyph shapes depend on the
        // installed font. The columns 50 and 51 are left out, since the bar's edge falls there.
        for (int y = 4; y < 20; ++y) {
            for (int x = 30; x < 50; ++x) {
                whiteOverBar |= QColor(image.pixel(x, y)) == kWindowWhite;
            }
            for (int x = 52; x < 75; ++x) {
                const QColor c(image.pixel(x, y));
                // Smoothed glyph edges mix the bar colour with white, so an exact match could miss
                // them. Being off-white with more blue than red accepts those mixed shades as
                // well.
                blueOverBackground |= c != kWindowWhite && c.blue() > c.red();
            }
        }
        QVERIFY(whiteOverBar);
        QVERIFY(blueOverBackground);
    }

    // Qt shows the front end's pixels unchanged, transparency included.
    void picturesAreTheFrontEndsPixels() {
        const quillow::frontend::RgbaImage icon = quillow::frontend::IconPicture(32);
        // The conversion gives plain, not premultiplied, red, green, blue and alpha, the order in
        // which the front end's bytes are read below.
        const QImage shown = iconPixmap().toImage().convertToFormat(QImage::Format_RGBA8888);
        QCOMPARE(shown.size(), QSize(32, 32));
        for (const QPoint p : {QPoint(0, 0), QPoint(16, 1), QPoint(5, 16), QPoint(14, 15)}) {
            const std::uint8_t* want = icon.Pixel(p.x(), p.y());
            const QColor got = shown.pixelColor(p);
            QCOMPARE(got.alpha(), int(want[3]));
            // Alpha is compared at each of the four points, the colour just where the pixel is
            // opaque. A pixmap may hold its colours multiplied by alpha, and converting back
            // rounds them for translucent pixels.
            if (want[3] == 255) {
                QCOMPARE(got, QColor(want[0], want[1], want[2]));
            }
        }
        const QImage background = backgroundPixmap().toImage();
        QCOMPARE(background.size(), QSize(750, 600));
        const std::uint8_t* corner = quillow::frontend::BackgroundPicture().Pixel(749, 599);
        QCOMPARE(QColor(background.pixel(749, 599)), QColor(corner[0], corner[1], corner[2]));
    }

    // The interface is Russian on every machine, translations or none.
    void folderBrowserButtonsAreRussian() {
        FolderBrowser browser(QStringLiteral("Выберите папку с файлами"), nullptr);
        QStringList texts;
        for (QPushButton* button : browser.findChildren<QPushButton*>()) {
            texts << button->text();
        }
        // Sorting makes the check independent of the order in which the buttons were created. Both
        // words begin with the same letter, and the capital К of the first sorts before the small
        // т of the second.
        texts.sort();
        QCOMPARE(texts, (QStringList{QStringLiteral("ОК"), QStringLiteral("Отмена")}));
        QCOMPARE(browser.okButton()->text(), QStringLiteral("\u041E\u041A"));  // Cyrillic О and К
    }

    void errorBoxShowsTheMessageByTheFullStopRule() {
        quillow::test::BoxRecorder recorder;
        // runHandler turns the thrown HandlerError into a box instead of letting it out. "Disk
        // full" ends in a letter and gets a full stop; the message of the next test ends in a
        // quotation mark and is shown as it is.
        runHandler(nullptr, [] { throw HandlerError("Disk full"); });
        QCOMPARE(recorder.boxes.size(), size_t(1));
        QCOMPARE(recorder.boxes[0].text, QStringLiteral("Disk full."));
    }

    void applicationErrorBoxIsModalCriticalWithOneButton() {
        quillow::test::BoxRecorder recorder;
        runHandler(nullptr, [] { throw HandlerError("Failed to set data for 'Extensions'"); });
        // A failed QCOMPARE leaves the test function, so boxes[0] is not read when no box was
        // recorded.
        QCOMPARE(recorder.boxes.size(), size_t(1));
        const auto& box = recorder.boxes[0];
        QCOMPARE(box.title, QStringLiteral("Quillow"));
        QCOMPARE(box.text, QStringLiteral("Failed to set data for 'Extensions'"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, 1);
        QVERIFY(box.modal);
    }

    void flatButtonIsATabStopPressedBySpaceAndEnter() {
        QWidget window;
        QLineEdit before(&window);
        FlatButton button(QStringLiteral("Запустить"), kButtonFace, &window);
        button.move(0, 40);
        window.show();
        // Keyboard focus is given to widgets of an active window, so the focus checks below would
        // fail if they ran before activation.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QSignalSpy clicks(&button, &QAbstractButton::clicked);
        before.setFocus();
        QTest::keyClick(&before, Qt::Key_Tab);
        QVERIFY(button.hasFocus());
        // Return is the key of the main block and Enter the one of the number pad; Qt reports them
        // as different keys, so both are pressed. With Space that makes three clicks.
        QTest::keyClick(&button, Qt::Key_Space);
        QTest::keyClick(&button, Qt::Key_Return);
        QTest::keyClick(&button, Qt::Key_Enter);
        QCOMPARE(clicks.count(), 3);
        // The focus is taken away first, so that the last check shows the mouse click itself
        // bringing it back.
        before.setFocus();
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks.count(), 4);
        QVERIFY(button.hasFocus());
    }

    void onlyTheSelectedRadioButtonIsATabStop() {
        QWidget window;
        CaptionlessRadio f1(&window);
        CaptionlessRadio f2(&window);
        f1.setChecked(true);
        QCOMPARE(f1.focusPolicy(), Qt::StrongFocus);
        QCOMPARE(f2.focusPolicy(), Qt::ClickFocus);
        // The two buttons share a parent and no QButtonGroup, and checking one still unchecks the
        // other. The focus policy has to move along: StrongFocus is reached by Tab and by click,
        // ClickFocus by click alone, so Tab stops once at the pair.
        f2.setChecked(true);
        QVERIFY(!f1.isChecked());
        QCOMPARE(f1.focusPolicy(), Qt::ClickFocus);
        QCOMPARE(f2.focusPolicy(), Qt::StrongFocus);
    }

    // The arrows select the other button of the pair and move the focus there.
    void arrowsMoveWithinARadioPair() {
        QWidget window;
        CaptionRadio v1(QStringLiteral("one"), &window);
        CaptionRadio v2(QStringLiteral("two"), &window);
        QButtonGroup pair;
        pair.addButton(&v1);
        pair.addButton(&v2);
        v1.setChecked(true);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        v1.setFocus();
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Right, Qt::Key_Left}) {
            // The checked button is looked up anew for each key, as the selection has moved: Down
            // goes from v1 to v2, Up back to v1, Right to v2 and Left to v1.
            QAbstractButton* from = v1.isChecked() ? static_cast<QAbstractButton*>(&v1) : &v2;
            QAbstractButton* to = from == &v1 ? static_cast<QAbstractButton*>(&v2) : &v1;
            QTest::keyClick(from, key);
            QVERIFY(to->isChecked() && !from->isChecked());
            QVERIFY(to->hasFocus());
        }
    }

    void linkLabelOpensMailLinkAndTurnsPurple() {
        MailHandler handler;
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &handler, "open");
        QWidget window;
        LinkLabel link(QStringLiteral("info@quillow.example"),
                       QStringLiteral("mailto:info@quillow.example"), &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QColor before = link.palette().color(QPalette::WindowText);
        QVERIFY(before != kVisitedLink);
        QTest::mouseClick(&link, Qt::LeftButton);
        // Unregistered before the checks that follow, because a failing one leaves the function at
        // once and the handler lives on its stack.
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        QCOMPARE(handler.opened.size(), 1);
        QCOMPARE(handler.opened[0], QUrl(QStringLiteral("mailto:info@quillow.example")));
        QVERIFY(link.visited());
        QCOMPARE(link.palette().color(QPalette::WindowText), kVisitedLink);
        QCOMPARE(link.cursor().shape(), Qt::PointingHandCursor);
    }

    void folderBoxKeepsTextUnselectedOnTabAndSelectionOnLeaving() {
        QWidget window;
        QLineEdit first(&window);
        FolderEdit folder(QStringLiteral("Обзор..."), &window);
        QLineEdit last(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        folder.setText(QStringLiteral("/music/new"));
        first.setFocus();
        QTest::keyClick(&first, Qt::Key_Tab);
        QVERIFY(folder.hasFocus());
        // A plain QLineEdit selects its whole text when Tab brings the focus; the folder box has
        // to leave it unselected, or the next typed letter would replace the path.
        QVERIFY(!folder.hasSelectedText());

        // Five characters from index 1 of "/music/new" are "music". The same selection has to be
        // there after the focus has gone on through the browse button to the last box.
        folder.setSelection(1, 5);
        QTest::keyClick(&folder, Qt::Key_Tab);
        QVERIFY(folder.browseButton()->hasFocus());  // the browse button follows its box
        QTest::keyClick(folder.browseButton(), Qt::Key_Tab);
        QVERIFY(last.hasFocus());
        QCOMPARE(folder.selectedText(), QStringLiteral("music"));
    }

    void folderBoxButtonAndCtrlOAskForBrowsing() {
        QWidget window;
        FolderEdit folder(QStringLiteral("Обзор..."), &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QSignalSpy browse(&folder, &FolderEdit::buttonClicked);
        folder.setFocus();
        QTest::keyClick(&folder, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(browse.count(), 1);
        QTest::mouseClick(folder.browseButton(), Qt::LeftButton);
        QCOMPARE(browse.count(), 2);
        folder.browseButton()->setFocus();
        // Space and Return on the focused button each ask once more, which takes the count from 2
        // to 4.
        QTest::keyClick(folder.browseButton(), Qt::Key_Space);
        QTest::keyClick(folder.browseButton(), Qt::Key_Return);
        QCOMPARE(browse.count(), 4);
        // Inside the frame at the right end; the text stops short of it.
        QVERIFY(folder.browseButton()->geometry().right() < folder.width() - 2);
        QVERIFY(folder.textMargins().right() >= folder.browseButton()->width());
    }
};

// The moc file included next holds the meta-object code of both Q_OBJECT classes declared in this
// source; without it they would not link.
QUILLOW_TEST_MAIN(WidgetsTest)
#include "WidgetsTest.moc"
