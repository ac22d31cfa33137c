// The tag version dialog.
#include <QAccessible>
#include <QCloseEvent>
#include <QLabel>

#include "TestSupport.h"
#include "Widgets.h"
#include "TagVersionDialog.h"
#include "CoreText.h"

using quillow::test::Child;
using namespace quillow::ui;
using quillow::test::AnswerNextModal;

// Puts scripted questions to a TagVersionDialog and checks its layout, texts, keyboard handling,
// focus and answers. A question is modal: ask() does not return until the dialog closes, so the
// steps that play the user are registered with AnswerNextModal beforehand and run while the dialog
// is open. Those steps have to close the dialog themselves. What they see goes into locals
// captured by reference, which the test compares once ask() has returned. Several tests ask one
// dialog repeatedly, because what it keeps or resets between openings is part of what they check.
class QuestionTest : public QObject {
    Q_OBJECT

private:
    // Asks one question; `answer` runs while the dialog is open and closes it.
    int Ask(TagVersionDialog& dialog, std::function<void(TagVersionDialog&)> answer,
            const QString& artist2 = QStringLiteral("Artist 2")) {
        // Must be registered before ask(), which blocks. Capturing by reference is fine here
        // because `answer` and `dialog` both outlive the ask() call below.
        auto answered = AnswerNextModal([&](QWidget* modal) {
            // Makes sure the modal window that opened is this dialog before the steps act on it.
            QCOMPARE(modal, static_cast<QWidget*>(&dialog));
            answer(dialog);
        });
        // Only the second artist varies between callers; longLinesEndInAnEllipsis uses it to pass
        // texts too wide for the dialog.
        const int result = dialog.ask(quillow::frontend::MakeQuestionTexts(
            "Song.mp3", "Artist 1", "Title 1", toCore(artist2), "Title 2"));
        // On failure QVERIFY executes a bare `return;`, which does not compile in a function
        // returning int, so it sits in a void lambda called on the spot. The check itself catches
        // a question whose steps never ran.
        [&] { QVERIFY(*answered); }();
        return result;
    }

    static void CloseBox(TagVersionDialog& dialog) {
        // The title bar's close box: a close request to the window.
        QCloseEvent close;
        // sendEvent delivers the event before it returns and does not take ownership, so an event
        // on the stack is enough.
        QApplication::sendEvent(&dialog, &close);
    }

private slots:
    // Looks at a freshly built dialog that was never asked anything, so the texts and the
    // selection here are the ones it is constructed with.
    void layoutAndTexts() {
        TagVersionDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Версия ID3-тэгов"));
        QCOMPARE(dialog.size(), QSize(330, 292));
        // Equal minimum and maximum sizes mean the user cannot resize the window, which the fixed
        // positions below rely on.
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        // The written texts with their accelerators marked.
        QCOMPARE(Child<CaptionRadio>(dialog, "version1Choice")->text(),
                 QStringLiteral("  ID3-тэги, версия &1.x: "));
        // The ampersand marks the digit as the Alt shortcut that keyboardAnswersTheQuestion
        // presses.
        QCOMPARE(Child<CaptionRadio>(dialog, "version2Choice")->text(),
                 QStringLiteral("  ID3-тэги, версия &2.x: "));
        QCOMPARE(Child<FlatButton>(dialog, "okButton")->text(), QStringLiteral("OK"));
        // A file name is present even before the first question; ask() replaces it, as
        // fiveLabelsShowTheQuestionExactly shows.
        QCOMPARE(Child<QLabel>(dialog, "fileNameLabel")->text(), QStringLiteral("Skazka.mp3"));
        QVERIFY(Child<CaptionRadio>(dialog, "version2Choice")->isChecked());
        // OK and the etched line above it lower by a line than written, for
        // "apply to all files" on a line of its own.
        QCOMPARE(Child<FlatButton>(dialog, "okButton")->geometry(), QRect(128, 253, 75, 26));
        // The first choice ends where its artist line begins: 82 + 25 = 107, the y of artist1Label
        // below.
        QCOMPARE(Child<CaptionRadio>(dialog, "version1Choice")->geometry(), QRect(12, 82, 165, 25));
        QCOMPARE(Child<CaptionRadio>(dialog, "version2Choice")->geometry(),
                 QRect(12, 146, 171, 25));
        QCOMPARE(Child<QLabel>(dialog, "artist1Label")->pos(), QPoint(35, 107));
        QCOMPARE(Child<QLabel>(dialog, "title2Label")->pos(), QPoint(35, 189));
        // Every fixed text fits inside the dialog.
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            // Measures the text itself from the label's left edge: a label at x = 35 has 330 - 35
            // = 295 pixels for it. The check after this one makes sure the label is no narrower
            // than its text, which would cut it off inside the dialog.
            QVERIFY2(label->x() + label->sizeHint().width() <= dialog.width(),
                     qPrintable(label->text()));
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
        }
    }

    // A screen reader names each choice by its caption, also when a question
    // names other tags.
    void controlsHaveAccessibleNames() {
        TagVersionDialog dialog;
        // Called twice, before any question and again during one, so both sets of captions go
        // through the same reading.
        const auto names = [&] {
            QStringList seen;
            for (const char* name : {"version1Choice", "version2Choice", "applyToAllChoice",
                                     "okButton"}) {
                QWidget* control = Child<QWidget>(dialog, name);
                // The interface belongs to Qt's accessibility cache, so it is not deleted here.
                QAccessibleInterface* read = QAccessible::queryAccessibleInterface(control);
                // Compares what a screen reader is given with the widget's own property. A
                // mismatch puts a marker into the list, so the list comparison fails and shows
                // which control it was.
                seen << (read->text(QAccessible::Name) == control->accessibleName()
                             ? control->accessibleName()
                             : QStringLiteral("<differs>"));
            }
            return seen;
        };
        // The spoken names leave out the ampersand and the padding: "  ID3-тэги, версия &1.x: " is
        // read as "ID3-тэги, версия 1.x:".
        QCOMPARE(names(), QStringList({"ID3-тэги, версия 1.x:", "ID3-тэги, версия 2.x:",
                                       "Применить ко всем файлам", "OK"}));
        QStringList asked;
        auto answered = AnswerNextModal([&](QWidget*) {
            asked = names();
            Child<FlatButton>(dialog, "okButton")->click();
        });
        // With other roles the two choices take their captions from the tag kinds, while the check
        // box and OK keep theirs.
        quillow::TagRoles roles;
        roles.version1 = quillow::tags::TagKind::Ape;
        roles.version2 = quillow::tags::TagKind::Vorbis;
        roles.mp3 = false;
        dialog.ask(quillow::frontend::MakeQuestionTexts("Song.ogg", "A", "T", "B", "T", roles));
        QVERIFY(*answered);
        QCOMPARE(asked, QStringList({"APE-тэги:", "тэги Vorbis:", "Применить ко всем файлам",
                                     "OK"}));
    }

    void fiveLabelsShowTheQuestionExactly() {
        TagVersionDialog dialog;
        QStringList seen;
        auto answered = AnswerNextModal([&](QWidget*) {
            seen = {Child<QLabel>(dialog, "fileNameLabel")->text(),
                    Child<QLabel>(dialog, "artist1Label")->text(),
                    Child<QLabel>(dialog, "title1Label")->text(),
                    Child<QLabel>(dialog, "artist2Label")->text(),
                    Child<QLabel>(dialog, "title2Label")->text()};
            Child<FlatButton>(dialog, "okButton")->click();
        });
        // Each value tests a different risk: `<b>` could be taken for markup and `&` for a
        // shortcut mark, the empty artist must leave just the caption, and the spaces around x
        // must survive.
        dialog.ask(quillow::frontend::MakeQuestionTexts("Ветер <b>&.mp3", "Кино", "Группа крови",
                                                        "", "  x  "));
        QVERIFY(*answered);
        const QStringList expected = {
            QStringLiteral("Ветер <b>&.mp3"),
            QStringLiteral("Исполнитель:     Кино"),
            QStringLiteral("Название:           Группа крови"),
            QStringLiteral("Исполнитель:     "),
            QStringLiteral("Название:             x  "),
        };
        QCOMPARE(seen, expected);
        // Checks the literals, not the dialog: 12 characters and 5 spaces make 17, 9 characters
        // and 11 spaces make 20. Should an edit squeeze the spaces in these captions, the counts
        // no longer match.
        QCOMPARE(QStringLiteral("Исполнитель:     ").size(), 17);
        QCOMPARE(QStringLiteral("Название:           ").size(), 20);
        // text() returns the same string whether or not a label renders it as markup, so the
        // comparison above cannot notice rich text. The format has to be checked separately.
        for (QLabel* label :
             {Child<QLabel>(dialog, "fileNameLabel"), Child<QLabel>(dialog, "artist1Label"),
              Child<QLabel>(dialog, "title2Label")}) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
    }

    // The answer depends on the selected version and not on how the dialog was closed. All four
    // questions go to one dialog, so the last one also shows that the earlier choice of version 1
    // does not carry over: untouched, it answers 2.
    void answersFollowTheSelectionHoweverClosed() {
        TagVersionDialog dialog;
        // OK with version 2 left selected.
        QCOMPARE(
            Ask(dialog, [](TagVersionDialog& d) { Child<FlatButton>(d, "okButton")->click(); }), 2);
        // Version 1 chosen, then the close box.
        QCOMPARE(Ask(dialog,
                     [](TagVersionDialog& d) {
                         QTest::mouseClick(Child<CaptionRadio>(d, "version1Choice"),
                                           Qt::LeftButton);
                         QVERIFY(Child<CaptionRadio>(d, "version1Choice")->isChecked());
                         CloseBox(d);
                     }),
                 1);
        // Version 1 chosen, then OK.
        QCOMPARE(Ask(dialog,
                     [](TagVersionDialog& d) {
                         QTest::mouseClick(Child<CaptionRadio>(d, "version1Choice"),
                                           Qt::LeftButton);
                         Child<FlatButton>(d, "okButton")->click();
                     }),
                 1);
        // Nothing touched, close box.
        QCOMPARE(Ask(dialog, [](TagVersionDialog& d) { CloseBox(d); }), 2);
    }

    void everyOpeningStartsWithVersionTwo() {
        TagVersionDialog dialog;
        QCOMPARE(Ask(dialog,
                     [](TagVersionDialog& d) {
                         Child<CaptionRadio>(d, "version1Choice")->setChecked(true);
                         Child<FlatButton>(d, "okButton")->click();
                     }),
                 1);
        // The selection survives closing, so the return to version 2 checked next happens at
        // opening.
        QVERIFY(Child<CaptionRadio>(dialog, "version1Choice")->isChecked());  // kept while hidden
        bool startedWithTwo = false;
        Ask(dialog, [&](TagVersionDialog& d) {
            // Checks both buttons, so a state with the two selected at once would fail as well.
            startedWithTwo = Child<CaptionRadio>(d, "version2Choice")->isChecked() &&
                             !Child<CaptionRadio>(d, "version1Choice")->isChecked();
            Child<FlatButton>(d, "okButton")->click();
        });
        QVERIFY(startedWithTwo);
    }

    // Version 1 is chosen first because 2 is the default: an answer of 1 shows that the keys
    // neither closed the dialog nor changed the choice. By default a QDialog rejects on Escape and
    // presses its default button on Enter, so the dialog has to suppress both.
    void enterAndEscapeDoNothing() {
        TagVersionDialog dialog;
        bool stillOpen = false;
        QCOMPARE(Ask(dialog,
                     [&](TagVersionDialog& d) {
                         QTest::mouseClick(Child<CaptionRadio>(d, "version1Choice"),
                                           Qt::LeftButton);
                         // Wherever the focus is, OK's too.
                         for (QWidget* target :
                              {static_cast<QWidget*>(&d),
                               static_cast<QWidget*>(Child<CaptionRadio>(d, "version1Choice")),
                               static_cast<QWidget*>(Child<CaptionCheckBox>(d, "applyToAllChoice")),
                               static_cast<QWidget*>(Child<FlatButton>(d, "okButton"))}) {
                             target->setFocus();
                             // Return and Enter are separate keys in Qt, the main one and the one
                             // on the keypad, so both are sent to each of the four targets.
                             QTest::keyClick(target, Qt::Key_Return);
                             QTest::keyClick(target, Qt::Key_Enter);
                             QTest::keyClick(target, Qt::Key_Escape);
                         }
                         // Has to be read before the click on OK, which hides the dialog in any
                         // case.
                         stillOpen = d.isVisible();
                         Child<FlatButton>(d, "okButton")->click();
                     }),
                 1);
        QVERIFY(stillOpen);
    }

    // Tab reaches OK, which Space presses; the arrows and Alt+1, Alt+2
    // choose; Enter does nothing, on OK too (enterAndEscapeDoNothing).
    void keyboardAnswersTheQuestion_data() {
        // The key travels as a plain int and is cast back to Qt::Key where it is pressed.
        QTest::addColumn<int>("press");
        QTest::addColumn<int>("answer");
        QTest::newRow("Space, version 2") << int(Qt::Key_Space) << 2;
        QTest::newRow("Space, version 1 by arrow") << int(Qt::Key_Space) << 1;
        QTest::newRow("Space, version 1 by Alt+1") << int(Qt::Key_Space) << 1;
    }

    void keyboardAnswersTheQuestion() {
        QFETCH(int, press);
        QFETCH(int, answer);
        // The row's name is also input: the steps below look for "arrow" and "Alt+1" in it to pick
        // the way to version 1. Renaming a row can therefore change what it tests.
        const QString row = QString::fromLatin1(QTest::currentDataTag());
        TagVersionDialog dialog;
        QStringList walk;
        bool closedByKey = false;
        QCOMPARE(Ask(dialog,
                     [&](TagVersionDialog& d) {
                         auto focused = [] { return QApplication::focusWidget()->objectName(); };
                         // QApplication::focusWidget() is null while no window of the application
                         // is active, and focused() dereferences it, so activation has to come
                         // first.
                         QTRY_VERIFY(d.isActiveWindow());
                         walk << focused();
                         // Three Tabs go round the whole cycle and end on OK again, the starting
                         // point for each of the rows below.
                         for (int i = 0; i < 3; ++i) {
                             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                             walk << focused();
                         }
                         if (row.contains(QStringLiteral("arrow"))) {
                             // From OK, Tab goes to version 2 and Up selects version 1; two more
                             // Tabs pass the check box and return to OK.
                             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
                             QVERIFY(Child<CaptionRadio>(d, "version1Choice")->isChecked());
                             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                         } else if (row.contains(QStringLiteral("Alt+1"))) {
                             // Version 2 is already selected at opening, so Alt+2 proves something
                             // only after Alt+1 has moved the choice away. The sequence 1, 2, 1
                             // tests both shortcuts and ends on version 1, from where two Tabs
                             // lead back to OK.
                             QTest::keyClick(QApplication::focusWidget(), Qt::Key_1,
                                             Qt::AltModifier);
                             QTRY_VERIFY(Child<CaptionRadio>(d, "version1Choice")->isChecked());
                             QTest::keyClick(QApplication::focusWidget(), Qt::Key_2,
                                             Qt::AltModifier);
                             QTRY_VERIFY(Child<CaptionRadio>(d, "version2Choice")->isChecked());
                             QTest::keyClick(QApplication::focusWidget(), Qt::Key_1,
                                             Qt::AltModifier);
                             QTRY_VERIFY(Child<CaptionRadio>(d, "version1Choice")->isChecked());
                             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                         }
                         QCOMPARE(focused(), QStringLiteral("okButton"));
                         QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(press));
                         closedByKey = !d.isVisible();
                         // If the key did not close the dialog, it is closed here so that ask()
                         // can return; the check on closedByKey after the question then reports
                         // the failure.
                         if (!closedByKey) {
                             d.close();
                         }
                     }),
                 answer);
        QVERIFY(closedByKey);
        // First opening: OK, then the selected version (one stop for the
        // pair), "apply to all files", OK again.
        QCOMPARE(walk, QStringList({"okButton", "version2Choice", "applyToAllChoice", "okButton"}));
    }

    // "Apply to all files" starts unchecked at every opening, is reached by
    // Alt+П and tells whether it was checked as the question closed.
    void applyToAllStartsUncheckedEachTime() {
        TagVersionDialog dialog;
        bool uncheckedAtOpening = true;
        int round = 0;
        // The order matters: the unchecked round follows a checked one, so a check mark carried
        // over from the first round would show in the second.
        for (bool check : {true, false, true}) {
            ++round;
            Ask(dialog, [&](TagVersionDialog& d) {
                auto* box = Child<CaptionCheckBox>(d, "applyToAllChoice");
                // Accumulates over the rounds, so one opening with the box checked keeps the flag
                // false to the end.
                uncheckedAtOpening &= !box->isChecked();
                if (check && round == 1) {
                    quillow::test::AltKey(QApplication::focusWidget(), U'П');
                    QTRY_VERIFY(box->isChecked());
                } else if (check) {
                    // П's key in a Latin layout.
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::AltModifier);
                    QTRY_VERIFY(box->isChecked());
                }
                Child<FlatButton>(d, "okButton")->click();
            });
            // Read after ask() has returned, so the dialog must still know the state it closed
            // with.
            QCOMPARE(dialog.appliesToAll(), check);
        }
        QVERIFY(uncheckedAtOpening);
        // A line of its own, 18 pixels under the second version's last line.
        QCOMPARE(Child<CaptionCheckBox>(dialog, "applyToAllChoice")->geometry(),
                 QRect(12, 205, 300, 18));
    }

    // Space on a choice selects it without closing the dialog, which is why OK still has to be
    // clicked. An answer of 1 instead of the default 2 shows that the key worked.
    void spaceSelectsTheFocusedVersion() {
        TagVersionDialog dialog;
        QCOMPARE(Ask(dialog,
                     [](TagVersionDialog& d) {
                         Child<CaptionRadio>(d, "version1Choice")->setFocus();
                         QTest::keyClick(Child<CaptionRadio>(d, "version1Choice"), Qt::Key_Space);
                         Child<FlatButton>(d, "okButton")->click();
                     }),
                 1);
    }

    void firstOpeningFocusesOkAndLaterOnesKeepTheirPlace() {
        QWidget owner;
        owner.resize(400, 300);
        owner.move(100, 100);
        owner.show();
        // The dialog's position is compared with the owner's, so the owner has to be on screen
        // before the first question.
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        // Declared after the owner, so it is destroyed before the window it was given.
        TagVersionDialog dialog(&owner);
        QWidget* focused = nullptr;
        QPoint firstCentre;
        Ask(dialog, [&](TagVersionDialog& d) {
            focused = d.focusWidget();
            firstCentre = d.geometry().center();
            // Moves the dialog as a user would, so that the second opening can tell a remembered
            // place from a freshly centred one.
            d.move(d.pos() + QPoint(37, 21));
            Child<FlatButton>(d, "okButton")->click();
        });
        QCOMPARE(focused, static_cast<QWidget*>(Child<FlatButton>(dialog, "okButton")));
        // Allows some offset from the exact centre: 10 pixels across and 20 down add up to 30 and
        // pass.
        QVERIFY((firstCentre - owner.geometry().center()).manhattanLength() < 40);
        QPoint secondCentre;
        Ask(dialog, [&](TagVersionDialog& d) {
            // Taken before anything is clicked, so it is the place the dialog opened at.
            secondCentre = d.geometry().center();
            QTest::mouseClick(Child<CaptionRadio>(d, "version1Choice"),
                              Qt::LeftButton);  // the focus moves to version 1
            CloseBox(d);
        });
        QCOMPARE(secondCentre, firstCentre + QPoint(37, 21));
        // The focus comes back to the control that had it last.
        Ask(dialog, [&](TagVersionDialog& d) {
            focused = d.focusWidget();
            Child<FlatButton>(d, "okButton")->click();
        });
        // Focus and selection are independent: the focus returns to version 1 although each
        // opening selects version 2 again.
        QCOMPARE(focused, static_cast<QWidget*>(Child<CaptionRadio>(dialog, "version1Choice")));
    }

    // A line wider than the dialog ends in an ellipsis at the dialog's edge
    // (no letter cut in half), is not wrapped, and the dialog keeps its size.
    void longLinesEndInAnEllipsis_data() {
        QTest::addColumn<QString>("artist");
        // The rows differ in where a line could break: the first and last are single runs without
        // spaces, while the middle one has spaces at which a wrapping label would break.
        QTest::newRow("latin") << QString(200, QLatin1Char('W'));
        QTest::newRow("cyrillic words")
            << QStringLiteral("Государственный академический симфонический оркестр России");
        QTest::newRow("one long word") << QString(80, QChar(0x0416));
    }

    void longLinesEndInAnEllipsis() {
        QFETCH(QString, artist);
        TagVersionDialog dialog;
        QString shown;
        QRect place;
        int titleHeight = 0;
        Ask(
            dialog,
            [&](TagVersionDialog& d) {
                auto* line = Child<QLabel>(d, "artist2Label");
                shown = line->text();
                place = line->geometry();
                // The second title is short and takes one line, so its height is the measure for
                // an artist line that has not wrapped.
                titleHeight = Child<QLabel>(d, "title2Label")->height();
                QVERIFY(!line->wordWrap());
                Child<FlatButton>(d, "okButton")->click();
            },
            artist);
        QCOMPARE(dialog.size(), QSize(330, 292));
        QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
        // The caption and at least the first three letters of the name must remain, "WWW" in the
        // first row, so the shortening takes from the end.
        QVERIFY(shown.startsWith(QStringLiteral("Исполнитель:     ") + artist.left(3)));
        // QRect::right() is x + width - 1, so in a dialog 330 pixels wide the last column allowed
        // is 329.
        QVERIFY2(place.right() < dialog.width(), qPrintable(shown));
        QCOMPARE(place.height(), titleHeight);
    }
};

// Q_OBJECT is used in a .cpp file, so the generated moc code is included below, after the class
// definition it needs.
QUILLOW_TEST_MAIN(QuestionTest)
#include "QuestionTest.moc"
