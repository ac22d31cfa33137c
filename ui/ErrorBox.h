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

// The message as the box shows it: "." is appended unless the last
// character is "." or one that sorts before it (so "... 'Extensions'" keeps
// its apostrophe as the end).
QString ErrorBoxText(const QString& message);

// Modal critical box, caption "Quillow", one OK button.
void ShowApplicationError(const QString& message, QWidget* owner = nullptr);

// Runs one event handler; an error escaping it is shown in the application's
// error box and the rest of the handler is skipped.
template <typename Handler>
void RunHandler(QWidget* owner, Handler&& handler)
{
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        ShowApplicationError(QString::fromUtf8(error.what()), owner);
    }
}

}  // namespace quillow::ui
