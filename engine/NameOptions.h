#pragma once
// What the user chose for the names of one run, as one value the engine
// takes with the run (quillow-cli's options; a window's preview offers the
// same). The defaults make every name as the written rules do, but for the
// reading of 8-bit tag texts, which goes by the Latin-1 rule.
#include "engine/Transliteration.h"
#include "tags/TextDecoding.h"

namespace quillow {

struct NameOptions {
    // How 8-bit tag texts are read (tags/TextDecoding.h): by the rule,
    // always windows-1251 (the written behaviour) or always Latin-1.
    tags::Charset charset = tags::Charset::Auto;
    // The transliteration (engine/Transliteration.h): the written table, or
    // a standard scheme with the Ukrainian and Belarusian letters.
    Scheme scheme = Scheme::Written;
    // "-" for each character the folder's file system or Windows refuses in
    // a name ("/" everywhere; ":", "*", "?", "\"", "<", ">", "|" and "\"
    // on FAT, exFAT, NTFS and Windows), in place of refusing the name.
    bool replace = false;
    // A name too long for the folder's file system is cut at a whole
    // character to fit, " - " kept when it can be and the extension always,
    // in place of failing.
    bool shorten = false;
    // A name another file holds gets " (2)", " (3)" ... before its
    // extension, the first that is free, in place of failing.
    bool number = false;
    // From tags, a tag with only a title or only an artist names the file
    // by that part alone ("Интро.mp3") in place of " - Интро.mp3".
    bool skipEmpty = false;
};

// What the options changed in one file's new name.
struct NameChanges {
    bool replaced = false;   // characters replaced (NameOptions::replace)
    bool shortened = false;  // cut to fit (NameOptions::shorten)
    bool numbered = false;   // " (n)" added (NameOptions::number)
    bool onePart = false;    // named by one part of its tag (NameOptions::skipEmpty)
    bool Any() const { return replaced || shortened || numbered || onePart; }
};

}  // namespace quillow
