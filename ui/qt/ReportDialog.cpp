#include "ReportDialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>

#include "CoreText.h"
#include "Style.h"
#include "Widgets.h"
#include "frontend/Layout.h"

namespace quillow::ui {

using frontend::Role;

ReportDialog::ReportDialog(QWidget* parent) : QDialog(parent, kDialogFlags) {
    // Places, texts, accelerators and the Tab order come from the table.
    const Controls controls = buildDialog(frontend::ReportLayout(), this);
    background = controls.get<TiledBackground>(Role::Background);
    totalsLabel = controls.get<QLabel>(Role::TotalsLabel);
    detailsHeading = controls.get<QLabel>(Role::DetailsHeading);
    detailsList = controls.get<QPlainTextEdit>(Role::DetailsList);
    okButton = controls.get<FlatButton>(Role::OkButton);
    // The list in the system's colours, whatever the dialog's text colour.
    detailsList->setPalette(QApplication::palette());
    connect(okButton, &QAbstractButton::clicked, this, [this] { done(QDialog::Accepted); });
}

void ReportDialog::showReport(const frontend::ReportTexts& texts) {
    setWindowTitle(fromCore(texts.caption));
    totalsLabel->setText(fromCore(texts.totals));
    totalsLabel->adjustSize();
    detailsList->setPlainText(forDisplay(fromCore(texts.details)));
    okButton->setFocus();
    exec();
}

void ReportDialog::keyPressEvent(QKeyEvent* event) {
    // Enter from the list closes it, as OK does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        done(QDialog::Accepted);
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace quillow::ui
