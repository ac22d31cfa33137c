// The yardstick of a Qt window's cold start: the smallest window of the same
// toolkit that shows a text (so that, like any real window, it loads the
// fonts), shown at once.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Файлов: 0/0"));
    window.resize(400, 300);
    window.show();
    return app.exec();
}
