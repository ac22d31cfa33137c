// The small controls of our own and the error box text rule.
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QSignalSpy>
#include <QUrl>

#include "ErrorBox.h"
#include "Pictures.h"
#include "Style.h"
#include "TestSupport.h"
#include "Widgets.h"

using namespace quillow::ui;

// Checks the custom controls, the generated pictures and the error box through what a user would
// notice: painted pixels, focus, signals and texts. Each test builds its own widgets, and shows a
// window first where focus or clicks need one. MailHandler stands in for the desktop's mail
// program in the link test, and a BoxRecorder notes the message box in the error test. Both must
// be in place before the action that triggers them.
class MailHandler : public QObject {
    Q_OBJECT
public:
    // Keeps each address in order of arrival, so a test can check the number of openings as well
    // as the target.
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by its name, given as the string "open", so it must remain a
    // slot with a QUrl parameter and keep that name.
    void open(const QUrl& url) { opened.append(url); }
};

class WidgetsTest : public QObject {
    Q_OBJECT

private slots:
    void gaugeClampsAndShowsPercent()
    {
        QWidget window;
        FlatGauge gauge(&window);
        gauge.setGeometry(0, 0, 101, 24);
        struct Case { int given; int shown; const char* text; };
        // Values outside 0 to 100 are pulled to the nearer end, and the text follows the clamped
        // value: 150 gives "100 %", -5 gives "0 %".
        const Case cases[] = {{40, 40, "40 %"}, {150, 100, "100 %"}, {-5, 0, "0 %"},
                              {100, 100, "100 %"}, {0, 0, "0 %"}};
        for (const Case& c : cases) {
            gauge.setValue(c.given);
            QCOMPARE(gauge.value(), c.shown);
            QCOMPARE(gauge.text(), QString::fromLatin1(c.text));
        }
    }

    void gaugeDrawsBarAndTextInTwoColours()
    {
        QWidget window;
        FlatGauge gauge(&window);
        gauge.setGeometry(0, 0, 101, 24);
        gauge.setValue(50);
        // grab paints the widget into a pixmap, so the window needn't be shown.
        const QImage image = gauge.grab().toImage();
        // Bar on the left half, background on the right, grey border.
        QCOMPARE(QColor(image.pixel(5, 3)), kGaugeBar);
        // Row 3 lies inside the border and above the rows scanned for text, and x = 5 and x = 95
        // are far from the bar's end near the middle.
        QCOMPARE(QColor(image.pixel(95, 3)), kWindowWhite);
        QCOMPARE(QColor(image.pixel(0, 10)), kGaugeBorder);
        // The centred text: white pixels inside the bar, bar-coloured ones right of it.
        bool whiteOverBar = false;
        bool blueOverBackground = false;
        for (int y = 4; y < 20; ++y) {
            // The scans cover x from 30 to 49 and from 52 to 74, leaving out the columns around
            // the bar's end at 50 %, where either colour may appear.
            for (int x = 30; x < 50; ++x) {
                whiteOverBar |= QColor(image.pixel(x, y)) == kWindowWhite;
            }
            for (int x = 52; x < 75; ++x) {
                const QColor c(image.pixel(x, y));
                // Smoothed glyph edges blend the bar colour with white, so any bluish pixel counts
                // instead of an exact match.
                blueOverBackground |= c != kWindowWhite && c.blue() > c.red();
            }
        }
        QVERIFY(whiteOverBar);
        QVERIFY(blueOverBackground);
    }

    void picturesHaveTheirSizesAndTheBackgroundItsColour()
    {
        QCOMPARE(IconImage().size(), QSize(32, 32));
        QCOMPARE(FolderGlyphImage().size(), QSize(16, 16));
        const QImage background = BackgroundImage();
        QCOMPARE(background.size(), QSize(750, 600));
        // Medium blue on average, about RGB(23, 154, 210), and not flat.
        double sum[3] = {0, 0, 0};
        QSet<QRgb> colours;
        for (int y = 0; y < background.height(); ++y) {
            for (int x = 0; x < background.width(); ++x) {
                const QRgb p = background.pixel(x, y);
                sum[0] += qRed(p);
                sum[1] += qGreen(p);
                sum[2] += qBlue(p);
                colours.insert(p);
            }
        }
        // Converting to double before multiplying makes the averages below fractional. Here n is
        // 750 * 600 = 450000.
        const double n = double(background.width()) * background.height();
        // A tolerance of 6 accepts a red average between 17 and 29; green and blue get the same
        // margin.
        QVERIFY(qAbs(sum[0] / n - 23) < 6);
        QVERIFY(qAbs(sum[1] / n - 154) < 6);
        QVERIFY(qAbs(sum[2] / n - 210) < 6);
        // A single flat fill could meet the averages too, but it would give one colour here.
        QVERIFY(colours.size() > 50);
    }

    void errorBoxTextAppendsFullStopOnlyAfterLaterCharacters()
    {
        struct Case { const char* message; const char* shown; };
        // The full stop depends on how the last character sorts against '.', code 46. The
        // apostrophe (39), the hyphen (45) and the full stop itself add nothing, while 'e' (101)
        // and the Cyrillic letter do. An empty message has no last character and stays empty.
        const Case cases[] = {
            {"Invalid data type for 'Extensions'", "Invalid data type for 'Extensions'"},
            {"Unable to insert a line", "Unable to insert a line."},
            {"Done.", "Done."},
            {"Range -", "Range -"},
            {"Ошибка", "Ошибка."},
            {"", ""},
        };
        for (const Case& c : cases) {
            QCOMPARE(ErrorBoxText(QString::fromUtf8(c.message)), QString::fromUtf8(c.shown));
        }
    }

    void applicationErrorBoxIsModalCriticalWithOneButton()
    {
        // Has to exist before RunHandler, which turns the thrown HandlerError into the message box
        // recorded here.
        quillow::test::BoxRecorder recorder;
        RunHandler(nullptr, [] { throw HandlerError("Failed to set data for 'Extensions'"); });
        // A mismatch leaves the test at once, so boxes[0] isn't read from an empty list.
        QCOMPARE(recorder.boxes.size(), size_t(1));
        const auto& box = recorder.boxes[0];
        QCOMPARE(box.title, QStringLiteral("Quillow"));
        QCOMPARE(box.text, QStringLiteral("Failed to set data for 'Extensions'"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, 1);
        QVERIFY(box.modal);
    }

    void flatButtonTakesFocusByClickOnlyAndIgnoresKeys()
    {
        QWidget window;
        QLineEdit before(&window);
        FlatButton button(QStringLiteral("Запустить"), kButtonFace, &window);
        // Both children start at the top left corner, so the button is moved clear of the line
        // edit.
        button.move(0, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(button.focusPolicy(), Qt::ClickFocus);
        QSignalSpy clicks(&button, &QAbstractButton::clicked);
        // setFocus works whatever the focus policy is, so the keys reach a button that would react
        // if it handled them. Space normally clicks a Qt button.
        button.setFocus();
        QTest::keyClick(&button, Qt::Key_Space);
        QTest::keyClick(&button, Qt::Key_Return);
        QCOMPARE(clicks.count(), 0);
        // Takes the focus away again, so that the last check proves the mouse click brought it
        // back.
        before.setFocus();
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks.count(), 1);
        QVERIFY(button.hasFocus());
    }

    void onlyTheSelectedRadioButtonIsATabStop()
    {
        QWidget window;
        CaptionlessRadio f1(&window);
        CaptionlessRadio f2(&window);
        // The two radio buttons share a parent, which makes them exclude each other. Tab should
        // stop at the selected one, so the focus policy has to move with the check mark.
        f1.setChecked(true);
        QCOMPARE(f1.focusPolicy(), Qt::StrongFocus);
        QCOMPARE(f2.focusPolicy(), Qt::ClickFocus);
        f2.setChecked(true);
        QVERIFY(!f1.isChecked());
        // ClickFocus still lets the mouse choose this button but takes it out of the Tab order.
        QCOMPARE(f1.focusPolicy(), Qt::ClickFocus);
        QCOMPARE(f2.focusPolicy(), Qt::StrongFocus);
    }

    void linkLabelOpensMailLinkAndTurnsPurple()
    {
        MailHandler handler;
        // Routes mailto links to the handler for the whole process, so the click starts no mail
        // program.
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &handler, "open");
        QWidget window;
        LinkLabel link(QStringLiteral("info@quillow.example"),
                       QStringLiteral("mailto:info@quillow.example"), &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QColor before = link.palette().color(QPalette::WindowText);
        // Without this, a link that was purple from the start would pass the colour check below.
        QVERIFY(before != kVisitedLink);
        QTest::mouseClick(&link, Qt::LeftButton);
        // Done before the comparisons because a failing one returns early, and the registration
        // must not outlive the local handler.
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        QCOMPARE(handler.opened.size(), 1);
        QCOMPARE(handler.opened[0], QUrl(QStringLiteral("mailto:info@quillow.example")));
        QVERIFY(link.visited());
        QCOMPARE(link.palette().color(QPalette::WindowText), kVisitedLink);
        QCOMPARE(link.cursor().shape(), Qt::PointingHandCursor);
    }

    void folderBoxKeepsTextUnselectedOnTabAndSelectionOnLeaving()
    {
        QWidget window;
        QLineEdit first(&window);
        FolderEdit folder(&window);
        QLineEdit last(&window);
        window.show();
        // Focus checks need an active window, not just a visible one.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        folder.setText(QStringLiteral("/music/new"));
        first.setFocus();
        QTest::keyClick(&first, Qt::Key_Tab);
        QVERIFY(folder.hasFocus());
        // A stock QLineEdit selects its whole text when Tab brings the focus in.
        QVERIFY(!folder.hasSelectedText());

        // Five characters from index 1 of "/music/new" are "music". A stock QLineEdit would drop
        // this selection when Tab moves on.
        folder.setSelection(1, 5);
        QTest::keyClick(&folder, Qt::Key_Tab);
        QVERIFY(last.hasFocus());
        QCOMPARE(folder.selectedText(), QStringLiteral("music"));
    }

    void folderBoxButtonAndCtrlOAskForBrowsing()
    {
        QWidget window;
        FolderEdit folder(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The shortcut and the button inside the box share this signal, so one counter serves
        // both: 1 after Ctrl+O, 2 after the action.
        QSignalSpy browse(&folder, &FolderEdit::buttonClicked);
        folder.setFocus();
        QTest::keyClick(&folder, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(browse.count(), 1);
        const auto actions = folder.actions();
        // Also keeps actions[0] below within the list.
        QCOMPARE(actions.size(), 1);
        actions[0]->trigger();
        QCOMPARE(browse.count(), 2);
    }
};

QUILLOW_TEST_MAIN(WidgetsTest)
#include "WidgetsTest.moc"
