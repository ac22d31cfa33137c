/*
 * Asks which of two tag versions to use and returns the answer as a number. ask() fills in the
 * texts, runs the dialog modally and then reads the radio buttons. One object serves many
 * questions: showEvent resets the choice, hideEvent records the position, and openedBefore_
 * separates the first opening from later ones.
 */
#include "TagVersionDialog.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QLabel>

#include "CoreText.h"
#include "Style.h"
#include "Widgets.h"
#include "frontend/Layout.h"

namespace quillow::ui {

using frontend::Role;

TagVersionDialog::TagVersionDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    const frontend::WindowLayout& layout = frontend::QuestionLayout();
    setWindowTitle(toQString(layout.caption));
    setFixedSize(layout.clientWidth, layout.clientHeight);
    setFont(windowFont(layout.font));
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, toQColor(layout.textColor));
    setPalette(pal);

    for (const frontend::Control& control : layout.controls) {
        buildControl(control, this);
    }
    auto find = [this, &layout]<typename T>(T*& member, Role role) {
        member = findChild<T*>(toQString(layout.Find(role).name), Qt::FindDirectChildrenOnly);
        Q_ASSERT(member != nullptr);
    };
    find(background, Role::Background);
    find(introLabel, Role::IntroLabel);
    find(fileNameLabel, Role::FileNameLabel);
    find(artist1Label, Role::Artist1Label);
    find(title1Label, Role::Title1Label);
    find(artist2Label, Role::Artist2Label);
    find(title2Label, Role::Title2Label);
    find(version1Choice, Role::Version1Choice);
    find(version2Choice, Role::Version2Choice);
    find(okButton, Role::OkButton);

    // The group makes the two choices exclusive, which ask() relies on: it reads version 1 alone
    // and takes unchecked to mean the other.
    auto* versions = new QButtonGroup(this);
    versions->addButton(version1Choice);
    versions->addButton(version2Choice);
    connect(okButton, &QAbstractButton::clicked, this, [this] { done(QDialog::Accepted); });

    setTabOrder(version1Choice, version2Choice);
    setTabOrder(version2Choice, okButton);
}

void TagVersionDialog::setLine(QLabel* label, const std::string& text) {
    const QString full = forDisplay(fromCore(text));
    // Room reaches from the label's left edge to the dialog's right edge. In a dialog 400 wide, a
    // label at 120 has 280; a text of exactly 280 stays whole, a wider one is cut and ends in an
    // ellipsis.
    const int room = width() - label->x();
    const QString shown = label->fontMetrics().horizontalAdvance(full) <= room
                              ? full
                              : label->fontMetrics().elidedText(full, Qt::ElideRight, room);
    label->setText(shown);
    // The label is sized by hand to the text it now holds, as setLine may have shown a longer or
    // shorter one before.
    label->adjustSize();
}

int TagVersionDialog::ask(const frontend::QuestionTexts& texts) {
    // Which tags the question is between.
    introLabel->setText(fromCore(texts.intro));
    version1Choice->setText(fromCore(texts.choice1));
    version2Choice->setText(fromCore(texts.choice2));
    setLine(fileNameLabel, texts.fileName);
    setLine(artist1Label, texts.artist1);
    setLine(title1Label, texts.title1);
    setLine(artist2Label, texts.artist2);
    setLine(title2Label, texts.title2);
    if (openedBefore_) {
        move(lastPosition_);  // an explicit place keeps Qt from centring it again
    }
    // The result of exec() is not used: closing the dialog by its title bar answers with the
    // version checked at that moment, just as OK does. The choice survives hiding and is reset at
    // the next show.
    exec();
    return frontend::QuestionAnswer(version1Choice->isChecked());
}

void TagVersionDialog::showEvent(QShowEvent* event) {
    if (!openedBefore_) {
        // First opening: centred over the main window (Qt does that for a
        // dialog with a parent), focus on OK.
        okButton->setFocus();
    }
    // Every question starts with version 2 chosen.
    version2Choice->setChecked(true);
    QDialog::showEvent(event);
}

void TagVersionDialog::hideEvent(QHideEvent* event) {
    // Later openings come back where the user left the dialog.
    lastPosition_ = pos();
    // Set on hiding rather than on showing, so that ask() does not move the dialog to
    // lastPosition_ before a position has been recorded.
    openedBefore_ = true;
    QDialog::hideEvent(event);
}

void TagVersionDialog::keyPressEvent(QKeyEvent* event) {
    // No default and no cancel key: Enter and Escape do nothing.
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            // QDialog would press a default button on Enter and reject on Escape, so these keys
            // must not reach it. Accepting them also keeps them from travelling on to the parent.
            event->accept();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

}  // namespace quillow::ui
