#pragma once
// Why a new name was not attempted: the file keeps its old name.

namespace quillow {

enum class NameRefusal {
    Separator,         // a folder separator: the file would leave its folder
    ControlCharacter,  // U+0001..U+001F, U+007F or U+0080..U+009F: harmful on terminals and in scripts
    // A format character (bidirectional control, zero-width character ...),
    // U+2028/9 or a tag character: the name would read as another.
    InvisibleCharacter,
    Hidden,            // begins with "." where that hides the file
    DeviceName,        // Windows: a device's name (NUL.mp3), the file would go to the device
    Colon,             // Windows: ":" names a stream of a file, never part of a name
    // An undo: the file at the logged new name is not the one the log
    // recorded (its size or modification time differ).
    ChangedSinceLogged,
    // A leftover of an interrupted run: the file under its name is not the
    // one the journal recorded (written or replaced since).
    ChangedSinceInterrupted,
    // From tags: the file may not be read, so its tags are unknown.
    Unreadable,
};

}  // namespace quillow
