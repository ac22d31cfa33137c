#pragma once
// «Итоги», the one report at the end of a run: the totals and the files
// not renamed by cause, in a list the keyboard scrolls and copies from.
// OK, Enter, Esc and closing it close it. Built from the front end's layout
// table; each control's object name is its member name.
#include <QDialog>

#include "frontend/RunReport.h"

class QLabel;
class QPlainTextEdit;

namespace quillow::ui {

class FlatButton;
class TiledBackground;

class ReportDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReportDialog(QWidget* parent = nullptr);

    // Shows the report modally and waits until it closes.
    void showReport(const frontend::ReportTexts& texts);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TiledBackground* background;
    QLabel* totalsLabel;
    QLabel* detailsHeading;
    QPlainTextEdit* detailsList;
    FlatButton* okButton;
};

}  // namespace quillow::ui
