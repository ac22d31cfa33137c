// The program's command line: which folder the window opens with, and help,
// version and errors answered on the terminal without a window.
#include <QAbstractButton>
#include <QLineEdit>
#include <QProcess>

#include "CommandLine.h"
#include "CoreText.h"
#include "MainWindow.h"
#include "TagVersionDialog.h"
#include "TestSupport.h"

using quillow::ui::StartRequest;
using Action = StartRequest::Action;

// The Action column travels through Qt's metatype system, which addColumn and QFETCH both use. The
// macro has to stand at global scope, ahead of the first use of the type in a column.
Q_DECLARE_METATYPE(StartRequest::Action)

class StartUpTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs parses() once for each row built here. The cells of a row must follow the order
    // and types of the columns, and QFETCH finds them by column name.
    void parses_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("folder");

        // A bare {} cannot be the right operand of <<, so the empty argument list needs a typed
        // object.
        const QStringList none;
        QTest::newRow("nothing") << none << Action::OpenWindow << "";
        QTest::newRow("absolute") << QStringList{"/srv/Музыка"} << Action::OpenWindow
                                  << "/srv/Музыка";
        // A relative name is joined to the working folder that parses() passes, and the trailing
        // slash goes: "inbox/" becomes "/home/u/inbox".
        QTest::newRow("relative") << QStringList{"inbox/"} << Action::OpenWindow << "/home/u/inbox";
        QTest::newRow("dot") << QStringList{"."} << Action::OpenWindow << "/home/u";
        QTest::newRow("dash after --")
            << QStringList{"--", "-new"} << Action::OpenWindow << "/home/u/-new";
        QTest::newRow("--help") << QStringList{"--help"} << Action::ShowHelp << "";
        // Help wins over a folder given beside it, and the request then carries no folder.
        QTest::newRow("-h beside a folder") << QStringList{"music", "-h"} << Action::ShowHelp << "";
        QTest::newRow("help beside an unknown option")
            << QStringList{"-platform", "offscreen", "--help"} << Action::ShowHelp << "";
        QTest::newRow("--version") << QStringList{"--version"} << Action::ShowVersion << "";
        QTest::newRow("-V") << QStringList{"-V"} << Action::ShowVersion << "";
        // "offscreen" is the value of -platform and -reverse takes none, so "music" is the only
        // folder left; counting "offscreen" too would make this a usage error.
        QTest::newRow("the toolkit's options")
            << QStringList{"-platform", "offscreen", "-reverse", "music"} << Action::OpenWindow
            << "/home/u/music";
        QTest::newRow("--help after --")
            << QStringList{"--", "--help"} << Action::OpenWindow << "/home/u/--help";
        QTest::newRow("unknown option")
            << QStringList{"--bogus", "music"} << Action::UsageError << "";
        QTest::newRow("two folders") << QStringList{"a", "b"} << Action::UsageError << "";
        // An empty argument is not the same as no argument: the first row opens the window, this
        // one is refused.
        QTest::newRow("empty folder") << QStringList{""} << Action::UsageError << "";
        // A name in another code page keeps its bytes (windows-1251 "ветер").
        QTest::newRow("not UTF-8")
            << QStringList{quillow::ui::fromCore("\xE2\xE5\xF2\xE5\xF0")} << Action::OpenWindow
            << quillow::ui::fromCore("/home/u/\xE2\xE5\xF2\xE5\xF0");
    }

    void parses() {
        QFETCH(QStringList, arguments);
        QFETCH(Action, action);
        QFETCH(QString, folder);
        // The rows leave out the program's name, but the parser expects it first, as in argv.
        arguments.prepend(QStringLiteral("quillow"));
        // A fixed working folder keeps the expected paths independent of where the test runs.
        const StartRequest request =
            quillow::ui::ParseCommandLine(arguments, QStringLiteral("/home/u"));
        QCOMPARE(request.action, action);
        QCOMPARE(quillow::ui::toCore(request.folder), quillow::ui::toCore(folder));
        // Checks both directions: a usage error must carry a text, and every other action must
        // leave it empty.
        QCOMPARE(request.error.isEmpty(), action != Action::UsageError);
    }

    // The folder given at start-up counts as typed: the start button follows it.
    void windowOpensWithTheFolder() {
        // The folder has to exist on disk for the button to become enabled. Declared before the
        // window, it is also removed after the window is gone.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        quillow::ui::MainWindow window;
        auto* folderEdit = window.findChild<QLineEdit*>(QStringLiteral("folderEdit"));
        auto* startButton = window.findChild<QAbstractButton*>(QStringLiteral("startButton"));
        QVERIFY(folderEdit != nullptr && startButton != nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The starting state: without it, the enabled button below would not show that setFolder()
        // made the difference.
        QVERIFY(!startButton->isEnabled());

        window.setFolder(folder.path());
        QCOMPARE(folderEdit->text(), folder.path());
        // The text is compared at once, but the button is polled while events run, so it may
        // follow a little later.
        QTRY_VERIFY(startButton->isEnabled());

        window.setFolder(folder.filePath(QStringLiteral("missing")));
        QTRY_VERIFY(!startButton->isEnabled());
        window.close();
    }

    // Without a display the program answers on the terminal: help, version,
    // a usage error, or that there is no display.
    void withoutDisplay_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("help") << "--help" << 0 << "Использование: quillow [ПАПКА]" << "";
        QTest::newRow("version") << "--version" << 0 << "quillow " QUILLOW_VERSION << "";
        QTest::newRow("-V") << "-V" << 0 << "quillow " QUILLOW_VERSION << "";
        QTest::newRow("unknown option")
            << "--bogus" << 2 << ""
            << "quillow: неизвестный параметр «--bogus»\nПодробнее: quillow --help\n";
        // A valid folder passes the parser and fails only for want of a display. The exit code is
        // 2 as for a usage error, so the error text tells the two apart.
        QTest::newRow("folder") << "music" << 2 << "" << "quillow: нет дисплея\n";
    }

    void withoutDisplay() {
        QFETCH(QString, option);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child would otherwise inherit the display and the offscreen platform that the test
        // main() sets by default, and would start without needing a display. Only this copy of the
        // environment changes.
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(QUILLOW_PROGRAM), {option});
        // False after ten seconds or if the program could not start, so a window that opened by
        // mistake fails the test instead of hanging it.
        QVERIFY(program.waitForFinished(10000));
        // The exit code means something only after a normal exit.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), exitCode);
        // Only the first line is compared, so the help row checks its usage line and not the rest.
        // The error output below is compared whole, line ends included.
        QCOMPARE(
            QString::fromUtf8(program.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0),
            out);
        QCOMPARE(QString::fromUtf8(program.readAllStandardError()), err);
    }

    void usageErrorOnTheTerminal() {
        QProcess program;
        program.start(QStringLiteral(QUILLOW_PROGRAM),
                      {QStringLiteral("-platform"), QStringLiteral("offscreen"),
                       QStringLiteral("a"), QStringLiteral("b")});
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitCode(), 2);
        // The toolkit may warn first (no runtime folder); our lines come last.
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        // The 2 in the message counts "a" and "b"; the value of -platform is not taken for a
        // folder.
        QVERIFY2(errors.endsWith(QStringLiteral(
                     "quillow: нужна одна папка, а указано 2\nПодробнее: quillow --help\n")),
                 qPrintable(errors));
        QCOMPARE(program.readAllStandardOutput(), QByteArray());
    }
};

// Defines main(), which points the settings and home folders at a temporary one before the
// application object exists; the programs started above inherit them.
QUILLOW_TEST_MAIN(StartUpTest)
#include "StartUpTest.moc"
