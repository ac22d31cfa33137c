#include "FailureBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

#include "CoreText.h"
#include "Style.h"
#include "Widgets.h"
#include "frontend/Layout.h"

namespace quillow::ui {

using frontend::Role;

namespace {

// A word too long for a line (a file name without spaces) may break
// anywhere: a zero-width space every so often lets the label wrap it.
QString Breakable(const QString& text) {
    constexpr int kRun = 24;
    QString out;
    int run = 0;
    for (const QChar c : text) {
        out += c;
        run = c.isSpace() ? 0 : run + 1;
        if (run == kRun) {
            out += QChar(0x200B);
            run = 0;
        }
    }
    return out;
}

}  // namespace

FailureBox::FailureBox(QWidget* parent) : QDialog(parent, kDialogFlags) {
    // Places, texts, accelerators and the Tab order come from the table.
    const Controls controls = buildDialog(frontend::FailureBoxLayout(), this);
    background = controls.get<TiledBackground>(Role::Background);
    failureIcon = controls.get<QLabel>(Role::FailureIcon);
    failureText = controls.get<QLabel>(Role::FailureText);
    hideRestChoice = controls.get<CaptionCheckBox>(Role::HideRestChoice);
    okButton = controls.get<FlatButton>(Role::OkButton);
    stopButton = controls.get<FlatButton>(Role::StopButton);
    connect(okButton, &QAbstractButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(stopButton, &QAbstractButton::clicked, this, [this] {
        stop_ = true;
        done(QDialog::Accepted);
    });
}

frontend::WindowRunView::FailureAnswer FailureBox::ask(const frontend::ErrorBoxTexts& box) {
    setWindowTitle(forDisplay(fromCore(box.caption)));
    failureText->setText(Breakable(forDisplay(fromCore(box.text))));
    hideRestChoice->setChecked(false);
    stop_ = false;
    okButton->setFocus();
    QApplication::beep();
    exec();  // Esc and closing reject it: OK all the same
    return {hideRestChoice->isChecked(), stop_};
}

QString FailureBox::text() const { return failureText->text().remove(QChar(0x200B)); }

void FailureBox::keyPressEvent(QKeyEvent* event) {
    // Enter away from a button means OK, as a message box's default button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        done(QDialog::Accepted);
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace quillow::ui
