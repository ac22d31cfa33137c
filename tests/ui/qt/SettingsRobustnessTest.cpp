// The stored extension list when the settings are damaged: a corrupt or
// unreadable settings file, values of the wrong type, a settings folder that
// cannot be written. Only the messages of the extension list are shown, the
// window always opens with its layout items, and nothing crashes.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "CoreText.h"
#include "ExtensionList.h"
#include "Widgets.h"
#include "TestSupport.h"
#include "MainWindow.h"
#include "TagVersionDialog.h"

using quillow::test::BoxRecorder;
using quillow::test::Child;
using quillow::test::Items;
using quillow::test::Program;
using namespace quillow::ui;

namespace {

const QString kInvalidType = QStringLiteral("Invalid data type for 'Extensions'");
const QString kFailedGet = QStringLiteral("Failed to get data for 'Extensions'");
const QString kFailedSet = QStringLiteral("Failed to set data for 'Extensions'");
const QStringList kLayout = quillow::test::kLayoutItems;
// "ogg", "mp3" as stored, then the layout's items they lack.
const QStringList kOggMp3 = {"ogg", "mp3", "wma", "wav", "flac", "opus", "m4a"};

// Asked once, before any file exists: every QSettings object reads the file
// and Qt keeps what it read for the process, so asking again as root would
// hand the unprivileged program a copy of a file it cannot read.
QString SettingsPath() {
    static const QString path = QSettings(QSettings::NativeFormat, QSettings::UserScope,
                                          QStringLiteral("Brantmere"), QStringLiteral("Quillow"))
                                    .fileName();
    return path;
}

QString SettingsFolder() { return QFileInfo(SettingsPath()).absolutePath(); }

void WriteSettingsFile(const QByteArray& bytes) {
    QVERIFY(QDir().mkpath(SettingsFolder()));
    QFile file(SettingsPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QStringList Parsed(const QString& text) {
    QStringList items;
    for (const std::string& item : quillow::frontend::ParseExtensionText(toCore(text))) {
        items << fromCore(item);
    }
    return items;
}

QByteArray SettingsFileBytes() {
    QFile file(SettingsPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Starts the program, checks that its window opened with the box showing
// "mp3", closes it; returns the texts of the boxes shown at start and at
// close, and the items the window had.
struct Outcome {
    QStringList atStart;
    QStringList atClose;
    QStringList items;
};

Outcome StartAndClose() {
    Outcome outcome;
    BoxRecorder boxes;
    {
        Program p;
        if (!QTest::qWaitForWindowExposed(&p.mainWindow)) {
            qWarning("window not exposed");
        }
        QTest::qWait(20);
        for (const auto& box : boxes.boxes) {
            outcome.atStart << box.text;
        }
        outcome.items = Items(Child<ExtensionBox>(p.mainWindow, "extensionBox"));
        if (!p.mainWindow.isVisible() ||
            Child<ExtensionBox>(p.mainWindow, "extensionBox")->currentText() !=
                QStringLiteral("mp3")) {
            outcome.items << QStringLiteral("<window not shown with mp3>");
        }
        const auto before = boxes.boxes.size();
        p.mainWindow.close();
        QTest::qWait(20);
        for (auto i = before; i < boxes.boxes.size(); ++i) {
            outcome.atClose << boxes.boxes[i].text;
        }
    }
    return outcome;
}

// Permission bits do not stop root: these cases then run as "nobody" for
// the program's whole life, with the sandbox made passable for it.
class Unprivileged {
public:
    Unprivileged() {
        if (::geteuid() != 0) {
            return;
        }
        for (QString dir = SettingsFolder(); dir.size() > 1; dir = QFileInfo(dir).absolutePath()) {
            ::chmod(QFile::encodeName(dir).constData(), 0755);
            if (dir == QDir::homePath()) {
                break;
            }
        }
        dropped_ = ::setegid(65534) == 0 && ::seteuid(65534) == 0;
    }
    ~Unprivileged() {
        if (dropped_) {
            [[maybe_unused]] const int a = ::seteuid(0);
            [[maybe_unused]] const int b = ::setegid(0);
        }
    }
    bool ok() const { return ::geteuid() != 0; }

private:
    bool dropped_ = false;
};

}  // namespace

class SettingsRobustnessTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(!SettingsPath().isEmpty()); }

    void init() {
        QDir(SettingsFolder()).removeRecursively();
        QFile::remove(SettingsFolder());
    }

    // Whatever the file holds, the window opens; at most the read error or
    // the type error is shown, once; the layout items stay unless a list was
    // read. Closing stores the list in a sound file without a message, unless
    // the file holds a list that could not be read: then the file is left
    // exactly as it was.
    void corruptSettingsFileOpensTheWindow() {
        QByteArray garbage;
        for (int i = 0; i < 4096; ++i) {
            garbage.append(static_cast<char>((i * 7919 + 13) & 0xFF));
        }
        struct Case {
            const char* what;
            QByteArray bytes;
        };
        const Case cases[] = {
            {"binary garbage", garbage},
            {"zero bytes", QByteArray(300, '\0')},
            {"unclosed group", "[1.1\nExtensions=mp3\r\n"},
            {"no key, only a value", "[1.1]\n=ogg\n"},
            {"truncated variant", "[1.1]\nExtensions=@Variant(\\0\\0\\0\n"},
            {"unknown variant type", "[1.1]\nExtensions=@Variant(\\0\\0\\x7f\\xff\\0\\0\\0\\x5)\n"},
            {"bad escapes", "[1.1]\nExtensions=\\x\\u\\0\\\n"},
            {"unterminated quote", "[1.1]\nExtensions=\"ogg\n"},
            {"invalid UTF-8", "[1.1]\nExtensions=\xff\xfe\xc0\xaf\n"},
            {"UTF-16 with byte-order mark", QByteArray("\xff\xfe[\0001\000.\0001\000]\0", 12)},
            {"very long line", "[1.1]\nExtensions=" + QByteArray(200000, 'a') + "\n"},
            {"value is a group", "[1.1/Extensions]\nmp3=1\n"},
            {"many groups", QByteArray("[a]\nb=c\n").repeated(2000) + "[1.1]\nExtensions=ogg\n"},
        };
        for (const Case& c : cases) {
            init();
            WriteSettingsFile(c.bytes);
            const QByteArray before = SettingsFileBytes();
            const Outcome o = StartAndClose();
            QVERIFY2(!o.items.contains(QStringLiteral("<window not shown with mp3>")), c.what);
            QVERIFY2(o.atStart.size() <= 1, c.what);
            if (!o.atStart.isEmpty()) {
                QVERIFY2(o.atStart[0] == kInvalidType || o.atStart[0] == kFailedGet, c.what);
                QVERIFY2(o.items == kLayout, c.what);
            }
            QVERIFY2(o.atClose.isEmpty(), c.what);
            if (o.atStart == QStringList{kFailedGet}) {
                QVERIFY2(SettingsFileBytes() == before, c.what);
                continue;
            }
            // Otherwise a sound file replaces the damaged one.
            QSettings reread(SettingsPath(), QSettings::IniFormat);
            QVERIFY2(reread.status() == QSettings::NoError, c.what);
            QVERIFY2(Parsed(reread.value(QStringLiteral("1.1/Extensions")).toString()) ==
                         (o.atStart.isEmpty() ? o.items : kLayout),
                     c.what);
        }
    }

    // A syntax error elsewhere in the file hides neither the stored list
    // nor, at close, does it make the window write the layout's items over
    // it: the list read is the list kept.
    void syntaxErrorElsewhereKeepsTheStoredList_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readable");  // whether Qt can read the value at all
        QTest::newRow("unclosed group before")
            << QByteArray("[other\nx=1\n[1.1]\nExtensions=ogg\\r\\nmp3\\r\\n\n") << true;
        QTest::newRow("unclosed group after")
            << QByteArray("[1.1]\nExtensions=ogg\\r\\nmp3\\r\\n\n[other\nx=1\n") << true;
        QTest::newRow("open quote before")
            << QByteArray("[other]\nx=\"\\q\n[1.1]\nExtensions=ogg\\r\\nmp3\\r\\n\n") << false;
    }

    void syntaxErrorElsewhereKeepsTheStoredList() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readable);
        WriteSettingsFile(bytes);
        const QByteArray before = SettingsFileBytes();
        const Outcome o = StartAndClose();
        QVERIFY(o.atClose.isEmpty());
        if (readable) {
            QCOMPARE(o.atStart, QStringList());
            QCOMPARE(o.items, kOggMp3);
            QSettings reread(SettingsPath(), QSettings::IniFormat);
            QCOMPARE(Parsed(reread.value(QStringLiteral("1.1/Extensions")).toString()), kOggMp3);
        } else {
            // Qt could not read the value: the message, and the file untouched.
            QCOMPARE(o.atStart, QStringList{kFailedGet});
            QCOMPARE(SettingsFileBytes(), before);
        }
    }

    // Values of another type than a string: the type error once, the layout
    // items, and the window opens.
    void valuesOfOtherTypesAreReported() {
        const QByteArray lines[] = {
            "Extensions=true",  // a plain string "true" to the reader: no error
            "Extensions=@Variant(\\0\\0\\0\\x1\\x1)",                       // bool
            "Extensions=@Variant(\\0\\0\\0\\x6\\0\\0\\0\\x1\\0\\0\\0\\0)",  // double-ish bytes
            "Extensions=@Rect(1 2 3 4)",
            "Extensions=@Size(3 4)",
            "Extensions=@Point(1 2)",
            "Extensions=@ByteArray()",
            "Extensions=a, b, c",  // a list of strings
            "Extensions=@Invalid()",
        };
        int typeErrors = 0;
        for (const QByteArray& line : lines) {
            init();
            WriteSettingsFile("[1.1]\n" + line + "\n");
            const Outcome o = StartAndClose();
            QVERIFY2(!o.items.contains(QStringLiteral("<window not shown with mp3>")), line);
            QVERIFY2(o.atStart.isEmpty() || o.atStart == QStringList{kInvalidType}, line);
            if (!o.atStart.isEmpty()) {
                ++typeErrors;
                QVERIFY2(o.items == kLayout, line);
            }
            QVERIFY2(o.atClose.isEmpty(), line);
        }
        QVERIFY(typeErrors >= 6);
    }

    // A settings file that cannot be read: no message, the layout items.
    void unreadableSettingsFileGivesTheLayoutQuietly() {
        WriteSettingsFile("[1.1]\nExtensions=ogg\\r\\n\n");
        QVERIFY(::chmod(QFile::encodeName(SettingsPath()).constData(), 0) == 0);
        Outcome o;
        {
            Unprivileged unprivileged;
            if (!unprivileged.ok()) {
                QSKIP("running as root and cannot drop to an unprivileged user");
            }
            o = StartAndClose();
        }
        QCOMPARE(o.atStart, QStringList());
        QCOMPARE(o.items, kLayout);
        ::chmod(QFile::encodeName(SettingsPath()).constData(), 0644);
    }

    // The settings file is a folder: nothing to read, nothing written, and
    // no message either way.
    void settingsFileThatIsAFolder() {
        QVERIFY(QDir().mkpath(SettingsPath()));
        const Outcome o = StartAndClose();
        QCOMPARE(o.atStart, QStringList());
        QCOMPARE(o.items, kLayout);
        QVERIFY(o.atClose.isEmpty() || o.atClose == QStringList{kFailedSet});
        QVERIFY(QFileInfo(SettingsPath()).isDir());
    }

    // A settings folder that cannot be written: the window opens and closes;
    // the stored list stays as it was.
    void settingsFolderThatCannotBeWritten() {
        const QByteArray stored = "[1.1]\nExtensions=ogg\\r\\nmp3\\r\\n\n";
        WriteSettingsFile(stored);
        const QByteArray folder = QFile::encodeName(SettingsFolder());
        QVERIFY(::chmod(folder.constData(), 0555) == 0);
        QVERIFY(::chmod(QFile::encodeName(SettingsPath()).constData(), 0444) == 0);
        Outcome o;
        {
            Unprivileged unprivileged;
            if (!unprivileged.ok()) {
                QSKIP("running as root and cannot drop to an unprivileged user");
            }
            o = StartAndClose();
        }
        ::chmod(folder.constData(), 0755);
        QCOMPARE(o.atStart, QStringList());
        QCOMPARE(o.items, kOggMp3);
        QVERIFY(o.atClose.isEmpty() || o.atClose == QStringList{kFailedSet});
        QFile file(SettingsPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), stored);
    }
};

QUILLOW_TEST_MAIN(SettingsRobustnessTest)
#include "SettingsRobustnessTest.moc"
