#pragma once
// The command line of quillow-cli.
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/NameOptions.h"

namespace quillow::cli {

enum class TagVersionChoice { Default, Ask, Always1, Always2 };

enum class Command { Run, Undo };

struct Options {
    Command command = Command::Run;
    RunMode mode = RunMode::Transliterate;
    std::string folder;
    std::string undoLog;  // the log (or folder) an undo reads; empty: the current folder
    bool undoList = false;  // undo --list: the folder's runs, newest first
    std::string undoRun;    // undo --run: a run's id, or its position in the list (1 the newest)
    bool yes = false;       // --yes: the undo's questions answered yes
    std::string logFile;  // --log: the JSON lines are appended there too
    std::string extension = "mp3";
    bool audio = false;  // --audio: every audio file, whatever its extension
    TagVersionChoice tagVersion = TagVersionChoice::Default;
    // --charset, --scheme, --replace, --shorten, --number, --skip-empty.
    NameOptions names;
    bool dryRun = false;
    bool wait = false;  // --wait: while another run holds the folder, wait for it
    bool verbose = false;
    bool json = false;
    bool help = false;
    bool version = false;
};

// Fills `options` from the arguments after the program name. Returns an
// empty text on success, else the usage error to show. Parsing stops at
// --help or --version. A leading "." of --ext is dropped ("--ext .mp3" is
// mp3); an extension left empty is an error, and so are --ext and --audio
// together, --list, --run and --yes outside undo, and --list with --run. The
// value of --run is a run's id (8 hexadecimal digits) or a position (1 to
// 9999999).
std::string ParseOptions(const std::vector<std::string>& args, Options& options);

std::string HelpText();

}  // namespace quillow::cli
