/*
 * Shows an error message in a modal box and returns once the user has closed it.
 */
#include "ErrorBox.h"

#include <QMessageBox>

#include "CoreText.h"
#include "Style.h"
#include "frontend/WindowRules.h"

namespace quillow::ui {

void showApplicationError(const QString& message, QWidget* owner) {
    QMessageBox box(QMessageBox::Critical, toQString(frontend::kApplicationTitle),
                    fromCore(frontend::ErrorBoxText(toCore(message))), QMessageBox::Ok, owner);
    // Keeps markup characters in the message literal.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace quillow::ui
