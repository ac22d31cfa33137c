#pragma once
// The application's error box for an error that escapes an event handler.
#include <QString>
#include <exception>
#include <stdexcept>
#include <utility>

class QWidget;

namespace quillow::ui {

// An error a handler raises to have it shown in the application's error box.
class HandlerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Modal critical box, caption "Quillow", one OK button; the message as the
// front end's error-box rule gives it ("." appended unless ...).
void showApplicationError(const QString& message, QWidget* owner = nullptr);

// Runs one event handler; an error escaping it is shown in the application's
// error box and the rest of the handler is skipped.
template <typename Handler>
void runHandler(QWidget* owner, Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        showApplicationError(QString::fromUtf8(error.what()), owner);
    }
}

}  // namespace quillow::ui
