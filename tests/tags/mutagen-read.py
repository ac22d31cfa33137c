#!/usr/bin/python3
"""Prints what mutagen reads from each file of a folder, one line per tag:
file, kind (as quillow-cli names it), artist, title; tab-separated, the
first value of each. A file mutagen cannot open prints nothing."""
import os
import sys

import mutagen
from mutagen.apev2 import APEv2, APENoHeaderError
from mutagen.id3 import ID3, ID3NoHeaderError

NATIVE = {"FLAC": "vorbis", "OggVorbis": "vorbis", "OggOpus": "vorbis", "OggFLAC": "vorbis",
          "OggSpeex": "vorbis", "MP4": "mp4", "ASF": "asf"}


def first(values):
    if not values:
        return ""
    value = values[0] if isinstance(values, list) else values
    return str(getattr(value, "value", value))


def out(name, kind, artist, title):
    clean = lambda s: s.replace("\t", " ").replace("\n", " ")
    print(f"{name}\t{kind}\t{clean(artist)}\t{clean(title)}")


def read(folder, name):
    path = os.path.join(folder, name)
    try:
        f = mutagen.File(path)
    except Exception:
        f = None
    kind = type(f).__name__ if f is not None else None
    if kind in NATIVE and f.tags is not None:
        t = f.tags
        if kind == "MP4":
            out(name, "mp4", first(t.get("\xa9ART")), first(t.get("\xa9nam")))
        elif kind == "ASF":
            out(name, "asf", first(t.get("Author")), first(t.get("Title")))
        else:
            out(name, "vorbis", first(t.get("artist")), first(t.get("title")))
    if kind in ("WAVE", "AIFF") and f.tags is not None:
        out(name, "id3v2", first(f.tags.get("TPE1").text if "TPE1" in f.tags else []),
            first(f.tags.get("TIT2").text if "TIT2" in f.tags else []))
    try:
        t = ID3(path, load_v1=False)
        out(name, "id3v2", first(t["TPE1"].text if "TPE1" in t else []),
            first(t["TIT2"].text if "TIT2" in t else []))
    except (ID3NoHeaderError, mutagen.MutagenError):
        pass
    try:
        t = APEv2(path)
        artist = next((v for k, v in t.items() if k.lower() == "artist"), None)
        title = next((v for k, v in t.items() if k.lower() == "title"), None)
        out(name, "ape", str(artist).split("\0")[0] if artist else "",
            str(title).split("\0")[0] if title else "")
    except (APENoHeaderError, mutagen.MutagenError):
        pass


def main():
    folder = sys.argv[1]
    for name in sorted(os.listdir(folder)):
        if not name.endswith((".sh", ".tsv")):
            read(folder, name)


if __name__ == "__main__":
    main()
