#pragma once
// The desktop program's command line: `quillow [FOLDER]`, `--help`, `--version`.
// Parsed without a running application, so that help and version never need
// a display.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace quillow::ui {

struct StartRequest {
    enum class Action { OpenWindow, ShowHelp, ShowVersion, UsageError };
    Action action = Action::OpenWindow;
    // OpenWindow: the folder to fill in, absolute; empty when none was given.
    QString folder;
    // UsageError: what was wrong, for the terminal.
    QString error;
};

// `arguments` as the program got them, the program's name first. A relative
// folder is taken from `workingFolder`. Help and version win over anything
// else before "--", so that they answer even next to options of the toolkit's
// own that are removed only later.
StartRequest ParseCommandLine(const QStringList& arguments, const QString& workingFolder);

// Whether the window can be shown: the platform chosen (-platform, else
// QT_QPA_PLATFORM, else the desktop's) has its display. Only X11 and
// Wayland are judged; any other platform is left to the toolkit.
bool DisplayAvailable(const QStringList& arguments, const QProcessEnvironment& environment);

QString HelpText();
QString VersionText();

}  // namespace quillow::ui
