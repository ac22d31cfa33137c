#pragma once
// Shared pieces of the window tests: a main() that gives every test program
// its own temporary settings and working folder, and helpers that answer
// the modal windows a test opens.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "FailureBox.h"
#include "MainWindow.h"
#include "TagVersionDialog.h"

namespace quillow::test {

// The window as start-up makes it, shown, with its dialog.
struct Program {
    explicit Program(frontend::ExtensionStore* store = nullptr) : mainWindow(store) {
        questionDialog = new ui::TagVersionDialog(&mainWindow);
        mainWindow.setQuestionDialog(questionDialog);
        mainWindow.show();
    }
    ui::MainWindow mainWindow;
    ui::TagVersionDialog* questionDialog;
};

// The items of the extension box, in order, without the fixed entry that
// ends its list (a list that lacks it ends in "<no fixed entry>").
inline QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    if (items.isEmpty() || items.back() != QStringLiteral("все аудиофайлы")) {
        items << QStringLiteral("<no fixed entry>");
    } else {
        items.removeLast();
    }
    return items;
}

// The items of the window layout.
inline const QStringList kLayoutItems = {"mp3", "wma", "wav", "flac", "ogg", "opus", "m4a"};

// The control of a window by its object name; a missing one ends the test
// program with the name, rather than a crash on a null pointer.
template <typename T>
T* Child(const QObject& window, const char* name) {
    T* child = window.findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr) {
        qFatal("no control named %s of that type", name);
    }
    return child;
}

// Calls `answer` with the first modal window that opens from now on (it must
// close it); a window open longer than `timeoutMs` without one is rejected so
// a test never hangs. Returns a flag that tells whether `answer` ran.
inline std::shared_ptr<bool> AnswerNextModal(std::function<void(QWidget*)> answer,
                                             int timeoutMs = 5000) {
    auto answered = std::make_shared<bool>(false);
    auto* timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            *answered = true;
            answer(modal);
            return;
        }
        if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(5);
    return answered;
}

// Alt and a letter, as a Russian keyboard types it (QTest's key clicks take
// Latin-1 keys only); shortcuts see it as they see a real key.
inline void AltKey(QWidget* widget, char32_t letter) {
    const auto key = static_cast<Qt::Key>(QChar(static_cast<char16_t>(letter)).toUpper().unicode());
    const QString text(QChar(static_cast<char16_t>(letter)));
    QTest::sendKeyEvent(QTest::Press, widget, key, text, Qt::AltModifier);
    QTest::sendKeyEvent(QTest::Release, widget, key, text, Qt::AltModifier);
}

// Characters typed one by one, any letters (QTest's key clicks take
// Latin-1 only).
inline void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        const auto key = static_cast<Qt::Key>(c.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, widget, key, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, key, QString(c), Qt::NoModifier);
    }
}

// What a test saw in a message box before pressing its only button.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    bool modal = false;
};

// Records and dismisses message boxes one after another, as many as open,
// and the box of a file that kept its name (with OK).
class BoxRecorder {
public:
    BoxRecorder() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* failure = qobject_cast<ui::FailureBox*>(QApplication::activeModalWidget());
                failure != nullptr && failure->isVisible()) {
                boxes.push_back({failure->windowTitle(), failure->text(), QMessageBox::Critical,
                                 2, failure->isModal()});
                failure->findChild<QAbstractButton*>(QStringLiteral("okButton"))->click();
                return;
            }
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) {
                return;
            }
            SeenBox seen;
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.icon = box->icon();
            seen.buttons = static_cast<int>(box->buttons().size());
            seen.modal = box->isModal();
            boxes.push_back(seen);
            if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
                ok->click();
            } else {
                box->reject();
            }
        });
        timer_.start();
    }
    std::vector<SeenBox> boxes;

private:
    QTimer timer_;
};

}  // namespace quillow::test

// Every test program: a temporary folder that holds the user's settings
// and journal (XDG_CONFIG_HOME, XDG_STATE_HOME, HOME) and serves as the
// working folder.
#define QUILLOW_TEST_MAIN(TestClass)                                               \
    int main(int argc, char* argv[]) {                                             \
        QTemporaryDir sandbox;                                                     \
        if (!sandbox.isValid()) {                                                  \
            return 1;                                                              \
        }                                                                          \
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(sandbox.filePath("config"))); \
        qputenv("XDG_STATE_HOME", QFile::encodeName(sandbox.filePath("state")));   \
        qputenv("HOME", QFile::encodeName(sandbox.path()));                        \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {                      \
            qputenv("QT_QPA_PLATFORM", "offscreen");                               \
        }                                                                          \
        QDir::setCurrent(sandbox.path());                                          \
        QApplication application(argc, argv);                                      \
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));   \
        TestClass test;                                                            \
        return QTest::qExec(&test, argc, argv);                                    \
    }
