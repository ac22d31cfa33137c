// The tag version dialog.
#include <QCloseEvent>
#include <QLabel>

#include "TestSupport.h"
#include "Widgets.h"
#include "unQuestion.h"

using quillow::test::AnswerNextModal;

// Drives the modal question of TfmQuestion with simulated clicks, keys and close requests, and
// checks its layout, texts, answer, focus and position. AskTagVersion returns once the dialog has
// closed, so a callback has to be handed to AnswerNextModal first; it runs while the dialog is
// open, looks at it and closes it. Ask wraps that order for the tests that need the numeric answer
// or a changed second artist. What a callback sees is copied into locals of the test and compared
// after the call.
class QuestionTest : public QObject {
    Q_OBJECT

private:
    // Asks one question; `answer` runs while the dialog is open and closes it.
    int Ask(TfmQuestion& dialog, std::function<void(TfmQuestion&)> answer,
            const QString& artist2 = QStringLiteral("Artist 2"))
    {
        // Must be installed before AskTagVersion, which would otherwise wait with nobody to close
        // the dialog. The returned flag tells afterwards whether the callback ran.
        auto answered = AnswerNextModal([&](QWidget* modal) {
            QCOMPARE(modal, static_cast<QWidget*>(&dialog));
            answer(dialog);
        });
        const int result = dialog.AskTagVersion(QStringLiteral("Song.mp3"), QStringLiteral("Artist 1"),
                                                QStringLiteral("Title 1"), artist2,
                                                QStringLiteral("Title 2"));
        // QVERIFY expands to a plain return on failure, which a function returning int can't
        // contain. The lambda takes that return, so a failure is recorded and Ask still hands back
        // the result.
        [&] { QVERIFY(*answered); }();
        return result;
    }

    static void CloseBox(TfmQuestion& dialog)
    {
        // The title bar's close box: a close request to the window.
        QCloseEvent close;
        // sendEvent delivers before it returns and takes no ownership, so the event can live on
        // the stack.
        QApplication::sendEvent(&dialog, &close);
    }

private slots:
    void layoutAndTexts()
    {
        // No question is asked here, so these are the texts and the selection the dialog has
        // straight after construction.
        TfmQuestion dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Версия ID3-тэгов"));
        QCOMPARE(dialog.size(), QSize(330, 274));
        // Equal minimum and maximum sizes are what stop the user from resizing the window.
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        QCOMPARE(dialog.T1->text(), QStringLiteral("  ID3-тэги, версия 1.x: "));
        QCOMPARE(dialog.T2->text(), QStringLiteral("  ID3-тэги, версия 2.x: "));
        QCOMPARE(dialog.btStart->text(), QStringLiteral("OK"));
        QCOMPARE(dialog.lbFilename->text(), QStringLiteral("Skazka.mp3"));
        QVERIFY(dialog.T2->isChecked());
        QCOMPARE(dialog.btStart->geometry(), QRect(128, 235, 75, 26));
        QCOMPARE(dialog.T1->geometry(), QRect(12, 82, 165, 25));
        QCOMPARE(dialog.T2->geometry(), QRect(12, 146, 171, 25));
        QCOMPARE(dialog.lbArtist1->pos(), QPoint(35, 107));
        QCOMPARE(dialog.lbTitle2->pos(), QPoint(35, 189));
        // Every fixed text fits inside the dialog.
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            QVERIFY2(label->x() + label->sizeHint().width() <= dialog.width(),
                     qPrintable(label->text()));
            // A label narrower than its size hint would cut its own text even when it lies inside
            // the dialog.
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
        }
    }

    void fiveLabelsShowTheQuestionExactly()
    {
        TfmQuestion dialog;
        QStringList seen;
        // Calls AnswerNextModal directly because Ask fixes the file name and the titles, and this
        // test needs its own.
        auto answered = AnswerNextModal([&](QWidget*) {
            seen = {dialog.lbFilename->text(), dialog.lbArtist1->text(), dialog.lbTitle1->text(),
                    dialog.lbArtist2->text(), dialog.lbTitle2->text()};
            dialog.btStart->click();
        });
        // Each argument is an edge case: markup and an ampersand that must appear literally, an
        // empty artist that leaves the bare prefix, and a title whose outer spaces must survive.
        dialog.AskTagVersion(QStringLiteral("Ветер <b>&.mp3"), QStringLiteral("Кино"),
                             QStringLiteral("Группа крови"), QString(), QStringLiteral("  x  "));
        QVERIFY(*answered);
        const QStringList expected = {
            QStringLiteral("Ветер <b>&.mp3"),
            QStringLiteral("Исполнитель:     Кино"),
            QStringLiteral("Название:           Группа крови"),
            QStringLiteral("Исполнитель:     "),
            QStringLiteral("Название:             x  "),
        };
        QCOMPARE(seen, expected);
        // Guards the padding of the expected strings: 12 characters up to the colon plus 5 spaces
        // make 17, and below 9 plus 11 make 20. The title "  x  " therefore shows 13 spaces before
        // the x.
        QCOMPARE(QStringLiteral("Исполнитель:     ").size(), 17);
        QCOMPARE(QStringLiteral("Название:           ").size(), 20);
        for (QLabel* label : {dialog.lbFilename, dialog.lbArtist1, dialog.lbTitle2}) {
            // With QLabel's default automatic format, a text such as "<b>" could be taken for rich
            // text and vanish from the display.
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
    }

    void answersFollowTheSelectionHoweverClosed()
    {
        // One dialog serves all four questions, so the last one, expecting 2 after version 1 was
        // chosen, also shows that an earlier choice doesn't leak into the next answer.
        TfmQuestion dialog;
        // OK with version 2 left selected.
        QCOMPARE(Ask(dialog, [](TfmQuestion& d) { d.btStart->click(); }), 2);
        // Version 1 chosen, then the close box.
        QCOMPARE(Ask(dialog, [](TfmQuestion& d) {
                     QTest::mouseClick(d.T1, Qt::LeftButton);
                     QVERIFY(d.T1->isChecked());
                     // Closing is not a cancel: the selected version is still returned, here 1.
                     CloseBox(d);
                 }),
                 1);
        // Version 1 chosen, then OK.
        QCOMPARE(Ask(dialog, [](TfmQuestion& d) {
                     QTest::mouseClick(d.T1, Qt::LeftButton);
                     d.btStart->click();
                 }),
                 1);
        // Nothing touched, close box.
        QCOMPARE(Ask(dialog, [](TfmQuestion& d) { CloseBox(d); }), 2);
    }

    void everyOpeningStartsWithVersionTwo()
    {
        TfmQuestion dialog;
        QCOMPARE(Ask(dialog, [](TfmQuestion& d) {
                     d.T1->setChecked(true);
                     d.btStart->click();
                 }),
                 1);
        QVERIFY(dialog.T1->isChecked());  // kept while hidden
        bool startedWithTwo = false;
        Ask(dialog, [&](TfmQuestion& d) {
            // Read before the click, since this is the state the user meets on opening. The
            // previous question left T1 checked, so the dialog itself must have switched back.
            startedWithTwo = d.T2->isChecked() && !d.T1->isChecked();
            d.btStart->click();
        });
        QVERIFY(startedWithTwo);
    }

    void enterAndEscapeDoNothing()
    {
        TfmQuestion dialog;
        bool stillOpen = false;
        QCOMPARE(Ask(dialog, [&](TfmQuestion& d) {
                     // Version 1 differs from the starting choice, so the final answer of 1 also
                     // shows that none of the keys changed the selection.
                     QTest::mouseClick(d.T1, Qt::LeftButton);
                     // A plain QDialog closes on Escape and lets Enter press its default button.
                     // The keys go to the window, the button and a radio button because each could
                     // handle them differently.
                     for (QWidget* target : {static_cast<QWidget*>(&d), static_cast<QWidget*>(d.btStart),
                                             static_cast<QWidget*>(d.T1)}) {
                         target->setFocus();
                         QTest::keyClick(target, Qt::Key_Return);
                         QTest::keyClick(target, Qt::Key_Enter);
                         QTest::keyClick(target, Qt::Key_Escape);
                     }
                     // Has to be read before the OK click, which hides the dialog in any case.
                     stillOpen = d.isVisible();
                     d.btStart->click();
                 }),
                 1);
        QVERIFY(stillOpen);
    }

    void spaceSelectsTheFocusedVersion()
    {
        TfmQuestion dialog;
        QCOMPARE(Ask(dialog, [](TfmQuestion& d) {
                     d.T1->setFocus();
                     // The key alone makes the choice; no mouse click is involved, and an answer
                     // of 2 would mean it was ignored.
                     QTest::keyClick(d.T1, Qt::Key_Space);
                     d.btStart->click();
                 }),
                 1);
    }

    void firstOpeningFocusesOkAndLaterOnesKeepTheirPlace()
    {
        QWidget owner;
        owner.resize(400, 300);
        owner.move(100, 100);
        owner.show();
        // The owner must be on screen before the dialog is placed relative to it.
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        TfmQuestion dialog(&owner);
        QWidget* focused = nullptr;
        QPoint firstCentre;
        Ask(dialog, [&](TfmQuestion& d) {
            // focusWidget names the dialog's own focus child even if the window isn't active,
            // which hasFocus would require.
            focused = d.focusWidget();
            firstCentre = d.geometry().center();
            // Moves the dialog as a user would, so that the second opening can show whether the
            // place is kept.
            d.move(d.pos() + QPoint(37, 21));
            d.btStart->click();
        });
        QCOMPARE(focused, static_cast<QWidget*>(dialog.btStart));
        // Allows for a window manager's adjustments: the horizontal and vertical offsets together
        // must stay below 40 pixels.
        QVERIFY((firstCentre - owner.geometry().center()).manhattanLength() < 40);
        QPoint secondCentre;
        Ask(dialog, [&](TfmQuestion& d) {
            secondCentre = d.geometry().center();
            QTest::mouseClick(d.T1, Qt::LeftButton);  // the focus moves to T1
            CloseBox(d);
        });
        // An exact match: centring again on the owner would lose the shift of (37, 21).
        QCOMPARE(secondCentre, firstCentre + QPoint(37, 21));
        // The focus comes back to the control that had it last.
        Ask(dialog, [&](TfmQuestion& d) {
            focused = d.focusWidget();
            d.btStart->click();
        });
        QCOMPARE(focused, static_cast<QWidget*>(dialog.T1));
    }

    void longLinesAreCutNotWrappedAndTheDialogKeepsItsSize()
    {
        TfmQuestion dialog;
        const QString longArtist(200, QLatin1Char('W'));
        int lineHeight = 0;
        int lineWidth = 0;
        Ask(dialog, [&](TfmQuestion& d) {
            // Measured while the long artist is displayed; 200 wide letters can't fit into 330
            // pixels.
            lineHeight = d.lbArtist2->height();
            lineWidth = d.lbArtist2->width();
            d.btStart->click();
        }, longArtist);
        QCOMPARE(dialog.size(), QSize(330, 274));
        // The label grows beyond the dialog, whose edge clips it, instead of widening the window.
        QVERIFY(lineWidth > dialog.width());
        // The short second title serves as the measure of one line, so equal heights mean the
        // artist didn't wrap.
        QCOMPARE(lineHeight, dialog.lbTitle2->height());
        QVERIFY(!dialog.lbArtist2->wordWrap());
    }
};

// The Q_OBJECT class is defined in this .cpp file, so the moc output has to be included after it.
QUILLOW_TEST_MAIN(QuestionTest)
#include "QuestionTest.moc"
