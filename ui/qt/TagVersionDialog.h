#pragma once
// The tag version dialog: which tag, version 1 or 2, names a file whose two
// tags disagree. Built from the front end's layout table; each control's
// object name is its member name.
#include <QDialog>
#include <QPoint>
#include <QString>

#include "frontend/WindowRules.h"

class QLabel;

namespace quillow::ui {

class CaptionCheckBox;
class CaptionRadio;
class FlatButton;
class TiledBackground;

class TagVersionDialog : public QDialog {
    Q_OBJECT
public:
    explicit TagVersionDialog(QWidget* parent = nullptr);

    // Fills the five lines, shows the dialog modally and returns 1 when
    // version 1 is selected as it closes, otherwise 2, however it was closed.
    int ask(const frontend::QuestionTexts& texts);
    // Whether "apply to all files" was checked when the last question closed.
    bool appliesToAll() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A line wider than the dialog ends in "…" at the dialog's edge (its
    // whole text in a tool tip); it is never wrapped and the dialog does not grow.
    void setLine(QLabel* label, const std::string& text);

    TiledBackground* background;
    QLabel* introLabel;
    QLabel* fileNameLabel;
    QLabel* artist1Label;
    QLabel* title1Label;
    QLabel* artist2Label;
    QLabel* title2Label;
    CaptionRadio* version1Choice;
    CaptionRadio* version2Choice;
    CaptionCheckBox* applyToAllChoice;
    FlatButton* okButton;

    bool openedBefore_ = false;
    QPoint lastPosition_;
};

}  // namespace quillow::ui
