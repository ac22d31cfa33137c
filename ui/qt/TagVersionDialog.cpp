#include "TagVersionDialog.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QLabel>

#include "CoreText.h"
#include "Style.h"
#include "Widgets.h"
#include "frontend/AccessibleName.h"
#include "frontend/Layout.h"

namespace quillow::ui {

using frontend::Role;

TagVersionDialog::TagVersionDialog(QWidget* parent)
    : QDialog(parent, kDialogFlags) {
    // Places, texts, accelerators and the Tab order come from the table.
    const Controls controls = buildDialog(frontend::QuestionLayout(), this);
    background = controls.get<TiledBackground>(Role::Background);
    introLabel = controls.get<QLabel>(Role::IntroLabel);
    fileNameLabel = controls.get<QLabel>(Role::FileNameLabel);
    artist1Label = controls.get<QLabel>(Role::Artist1Label);
    title1Label = controls.get<QLabel>(Role::Title1Label);
    artist2Label = controls.get<QLabel>(Role::Artist2Label);
    title2Label = controls.get<QLabel>(Role::Title2Label);
    version1Choice = controls.get<CaptionRadio>(Role::Version1Choice);
    version2Choice = controls.get<CaptionRadio>(Role::Version2Choice);
    applyToAllChoice = controls.get<CaptionCheckBox>(Role::ApplyToAllChoice);
    okButton = controls.get<FlatButton>(Role::OkButton);

    auto* versions = new QButtonGroup(this);
    versions->addButton(version1Choice);
    versions->addButton(version2Choice);
    connect(okButton, &QAbstractButton::clicked, this, [this] { done(QDialog::Accepted); });
}

void TagVersionDialog::setLine(QLabel* label, const std::string& text) {
    const QString full = forDisplay(fromCore(text));
    const int room = width() - label->x();
    const QString shown = label->fontMetrics().horizontalAdvance(full) <= room
                              ? full
                              : label->fontMetrics().elidedText(full, Qt::ElideRight, room);
    label->setText(shown);
    // A cut line shows its whole text when the pointer rests on it.
    label->setToolTip(shown == full ? QString() : full);
    label->adjustSize();
}

int TagVersionDialog::ask(const frontend::QuestionTexts& texts) {
    // Which tags the question is between.
    introLabel->setText(fromCore(texts.intro));
    // The choices as this question names its tags, their digits marked.
    const frontend::WindowLayout& layout = frontend::QuestionLayout();
    version1Choice->setText(toQString(frontend::MarkAccelerator(
        texts.choice1, layout.Find(Role::Version1Choice).accelerator)));
    version2Choice->setText(toQString(frontend::MarkAccelerator(
        texts.choice2, layout.Find(Role::Version2Choice).accelerator)));
    version1Choice->setAccessibleName(toQString(frontend::AccessibleNameOf(texts.choice1)));
    version2Choice->setAccessibleName(toQString(frontend::AccessibleNameOf(texts.choice2)));
    setLine(fileNameLabel, texts.fileName);
    setLine(artist1Label, texts.artist1);
    setLine(title1Label, texts.title1);
    setLine(artist2Label, texts.artist2);
    setLine(title2Label, texts.title2);
    if (openedBefore_) {
        move(lastPosition_);  // an explicit place keeps Qt from centring it again
    }
    exec();
    return frontend::QuestionAnswer(version1Choice->isChecked());
}

bool TagVersionDialog::appliesToAll() const { return applyToAllChoice->isChecked(); }

void TagVersionDialog::showEvent(QShowEvent* event) {
    if (!openedBefore_) {
        // First opening: centred over the main window (Qt does that for a
        // dialog with a parent), focus on OK.
        okButton->setFocus();
    }
    // Every question starts with version 2 chosen, for this file alone.
    version2Choice->setChecked(true);
    applyToAllChoice->setChecked(false);
    QDialog::showEvent(event);
}

void TagVersionDialog::hideEvent(QHideEvent* event) {
    // Later openings come back where the user left the dialog.
    lastPosition_ = pos();
    openedBefore_ = true;
    QDialog::hideEvent(event);
}

void TagVersionDialog::keyPressEvent(QKeyEvent* event) {
    // No default and no cancel key: Enter and Escape do nothing.
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            event->accept();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

}  // namespace quillow::ui
