/*
 * Shows an error message in a modal box and returns once the user closes it.
 */
#include "ErrorBox.h"

#include <QMessageBox>

namespace quillow::ui {

QString ErrorBoxText(const QString& message)
{
    // The comparison is by character code: "!" (0x21) ends a message, "?" (0x3F) still gets a ".".
    if (message.isEmpty() || message.back() <= QLatin1Char('.')) {
        return message;
    }
    return message + QLatin1Char('.');
}

void ShowApplicationError(const QString& message, QWidget* owner)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Quillow"), ErrorBoxText(message),
                    QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace quillow::ui
