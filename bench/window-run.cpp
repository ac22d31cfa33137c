// The Qt window's run for `make bench`: the window as the program shows it
// (Fusion, on the display it is given), the folder filled in as the command
// line fills it, the action chosen, then «Запустить» pressed from the
// keyboard (Space on the focused button). Prints the microseconds from that key
// to the run's end (the key's handler returns when the run is over), the
// window's start-up left out.
// Usage: quillow_window_run translit|tags FOLDER
#include <QApplication>
#include <QElapsedTimer>
#include <QStyleFactory>
#include <QTest>
#include <cstdio>
#include <cstring>

#include "MainWindow.h"
#include "TagVersionDialog.h"
#include "Widgets.h"
#include "frontend/ExtensionList.h"

namespace {

// The window's extension list goes nowhere: the bench never touches the
// user's settings.
class NoStore final : public quillow::frontend::ExtensionStore {
    quillow::frontend::StoredValue Read() override { return {}; }
    quillow::frontend::StoreWrite Write(const std::string&) override {
        return quillow::frontend::StoreWrite::Written;
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc != 3 || (std::strcmp(argv[1], "translit") != 0 && std::strcmp(argv[1], "tags") != 0)) {
        std::fprintf(stderr, "usage: quillow_window_run translit|tags FOLDER\n");
        return 2;
    }
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    NoStore store;
    quillow::ui::MainWindow window(&store);
    window.setQuestionDialog(new quillow::ui::TagVersionDialog(&window));
    window.setFolder(QString::fromLocal8Bit(argv[2]));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "quillow_window_run: the window was not shown\n");
        return 1;
    }
    const char* choice = std::strcmp(argv[1], "tags") == 0 ? "tagsChoice" : "transliterateChoice";
    auto* radio = window.findChild<QWidget*>(QString::fromLatin1(choice));
    auto* start = window.findChild<QWidget*>(QStringLiteral("startButton"));
    if (radio == nullptr || start == nullptr) return 1;
    radio->setFocus();
    QTest::keyClick(radio, Qt::Key_Space);
    start->setFocus();
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    QTest::keyClick(start, Qt::Key_Space);
    const qint64 ns = timer.nsecsElapsed();
    if (window.running()) return 1;
    std::printf("%lld\n", static_cast<long long>(ns / 1000));
    return 0;
}
