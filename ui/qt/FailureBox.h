#pragma once
// The box for a file that kept its name: the error box's texts under the
// error sign, «Не показывать для остальных файлов» (unchecked at every
// opening), OK and «Остановить». Enter, Esc and closing it mean OK, as a
// message box's do. Built from the front end's layout table; each
// control's object name is its member name.
#include <QDialog>

#include "frontend/OutcomeText.h"
#include "frontend/WindowRunView.h"

class QLabel;

namespace quillow::ui {

class CaptionCheckBox;
class FlatButton;
class TiledBackground;

class FailureBox : public QDialog {
    Q_OBJECT
public:
    explicit FailureBox(QWidget* parent = nullptr);

    // Shows the texts modally and waits until the box closes.
    frontend::WindowRunView::FailureAnswer ask(const frontend::ErrorBoxTexts& box);
    // The box's text as shown (what a test reads).
    QString text() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TiledBackground* background;
    QLabel* failureIcon;
    QLabel* failureText;
    CaptionCheckBox* hideRestChoice;
    FlatButton* okButton;
    FlatButton* stopButton;

    bool stop_ = false;
};

}  // namespace quillow::ui
