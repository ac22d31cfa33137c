#pragma once
// Which files of a folder a run takes: those whose names end in "." and an
// extension, or every audio file whatever its name, as its content says.
#include <functional>
#include <string>
#include <vector>

#include "platform/ByteSource.h"

namespace quillow {

struct FileSelection {
    // The files whose names match "*." + extension (letter case ignored,
    // "*" and "?" match); a name from tags ends in the extension, or in the
    // file's own under a pattern.
    static FileSelection ByExtension(std::string extension) {
        return {std::move(extension), false};
    }
    // Every file whose content is audio in a container the tag readers know
    // (IsAudioContent), whatever its extension or none; no other file. A
    // name from tags keeps the file's own extension.
    static FileSelection AudioFiles() { return {"*", true}; }

    std::string extension;
    bool audio = false;
};

// Whether the bytes are audio in a container the tag readers know: FLAC,
// Ogg, MP4, ASF, WAV, AIFF, Monkey's Audio, WavPack or Musepack by their
// signatures, MPEG audio by an ID3v2 tag in front or by its first frame's
// header. Pictures, playlists, cue sheets and texts are not, nor an MP4
// file whose brand says it holds a still image.
bool IsAudioContent(const platform::ByteSource& bytes);

// The names among `names` (a folder's, in list order) whose files' content
// is audio; a file that cannot be read is none. `stopAsked` is asked now
// and then while the files are read: true ends the picking, and no file
// is taken.
std::vector<std::string> KeepAudioFiles(const std::string& folderText,
                                        std::vector<std::string> names,
                                        const std::function<bool()>& stopAsked);

}  // namespace quillow
