#!/usr/bin/python3
"""Writes COUNT files of every container into OUT, each a copy of an untagged
fixture (tests/data/containers, its tags removed by mutagen) that mutagen then
tags at random from SEED: the container's own tag, an ID3v2 tag in front, an
APEv2 tag at the end (mutagen puts it before an ID3v1 record), ID3v1 records
(full, blank, holding only an album) and, for WAVE, a LIST-INFO chunk, in a
random order of writing. Texts come from a pool built to find overlaps:
Cyrillic and Latin words, "TAG" and "APETAGEX" inside texts, texts of every
length up to 120 characters.

Prints one line per file: the file, then for the version-1 role and the
version-2 role each the tag kind that names the file (as quillow-cli names
kinds; "-" when the role names nothing), its artist and its title, all
tab-separated, as the readers are to give them from what was written.

    mutagen-write.py FIXTURES OUT SEED COUNT
"""
import os
import random
import shutil
import struct
import sys

from mutagen.aiff import AIFF
from mutagen.apev2 import APEv2, delete as delete_ape
from mutagen.asf import ASF
from mutagen.flac import FLAC
from mutagen.id3 import ID3, TIT2, TPE1, TALB
from mutagen.mp4 import MP4
from mutagen.oggflac import OggFLAC
from mutagen.oggopus import OggOpus
from mutagen.oggspeex import OggSpeex
from mutagen.oggvorbis import OggVorbis
from mutagen.wave import WAVE

# container: (fixture, extension, its own tag's kind, mutagen class)
CONTAINERS = {
    "mp3": ("mp3-ape.mp3", "mp3", "id3v2", None),
    "flac": ("flac-mutagen.flac", "flac", "vorbis", FLAC),
    "vorbis": ("vorbis-mutagen.ogg", "ogg", "vorbis", OggVorbis),
    "opus": ("opus-mutagen.opus", "opus", "vorbis", OggOpus),
    "speex": ("speex-mutagen.spx", "spx", "vorbis", OggSpeex),
    "oggflac": ("oggflac-mutagen.oga", "oga", "vorbis", OggFLAC),
    "mp4": ("m4a-mutagen.m4a", "m4a", "mp4", MP4),
    "asf": ("wma-mutagen.wma", "wma", "asf", ASF),
    "wave": ("wav-id3.wav", "wav", "id3v2", WAVE),
    "aiff": ("aiff-mutagen.aiff", "aiff", "id3v2", AIFF),
    "wavpack": ("wavpack-mutagen.wv", "wv", "ape", None),
    "monkeys": ("ape-mutagen.ape", "ape", "ape", None),
    "musepack": ("mpc-mutagen.mpc", "mpc", "ape", None),
}
# Formats whose tags at the end are read (all but WAVE and AIFF).
WITH_END_TAGS = {"mp3", "flac", "vorbis", "opus", "speex", "oggflac", "mp4", "asf",
                 "wavpack", "monkeys", "musepack"}
# Formats an ID3v2 tag in front of is looked past.
WITH_FRONT_ID3 = {"mp3", "flac", "wavpack", "monkeys", "musepack"}

WORDS_CYRILLIC = ["Кино", "Ветер", "Гроза", "Ёлка", "Песня", "Звезда", "Ночь", "Сплин",
                  "Ария", "ДДТ", "Би-2", "МакSим", "Агата Кристи", "Чёрный кот", "Я",
                  "Океан Ельзи", "Обійми", "Ґанок", "Їжак", "Ў"]
WORDS_LATIN = ["Band", "Song", "Night", "TAG", "APETAGEX", "xTAGx", "Tag", "Live", "AC-DC",
               "Mix 2", "One", "Two", "The End", "Intro"]


def text(rng, latin_only=False, limit=120):
    """A text of one to several words, at most `limit` characters."""
    words = WORDS_LATIN if latin_only else WORDS_LATIN + WORDS_CYRILLIC
    n = rng.choice([1, 1, 2, 3, 6, 12])
    out = " ".join(rng.choice(words) for _ in range(n))
    return out[:limit].strip() or "x"


def v1_text(rng):
    """A text an ID3v1 field holds: at most 30 bytes of windows-1251."""
    while True:
        t = text(rng, limit=30)
        if len(t.encode("cp1251")) <= 30:
            return t


def v1_record(title, artist, album=""):
    def field(s, n):
        return s.encode("cp1251")[:n].ljust(n, b"\0")
    return b"TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + b"\0" * 34 + b"\xff"


def strip(path, cls):
    """The copied fixture without any tag."""
    if cls is not None:
        f = cls(path)
        f.delete()
    try:
        ID3(path).delete(path)
    except Exception:
        pass
    try:
        delete_ape(path)
    except Exception:
        pass


def cut_end(path, before, written, name):
    """mutagen's ID3v2 writer removes an ID3v1 record it finds, and takes any
    "TAG" 128 bytes from the end for one, also inside an APE tag, whose end it
    then cuts off: the tags at the end are gone."""
    if not open(path, "rb").read().endswith(before):
        for kind in ("ape", "id3v1"):
            written.pop(kind, None)
        print(f"{name}: mutagen's ID3v2 writer cut the last 128 bytes", file=sys.stderr)


def names(tag):
    return tag is not None and (tag[0] or tag[1])


def wave_info(path, artist, title):
    """Appends a LIST-INFO chunk (UTF-8, as ffmpeg writes it) to a WAVE file."""
    data = open(path, "rb").read()

    def chunk(cid, body):
        return cid + struct.pack("<I", len(body)) + body + (b"\0" if len(body) % 2 else b"")
    info = b"INFO"
    if title:
        info += chunk(b"INAM", title.encode() + b"\0")
    if artist:
        info += chunk(b"IART", artist.encode() + b"\0")
    body = data[12:] + chunk(b"LIST", info)
    open(path, "wb").write(b"RIFF" + struct.pack("<I", 4 + len(body)) + b"WAVE" + body)


def tail(path):
    data = open(path, "rb").read()
    return data[-160:]


def write_one(rng, fixtures, out, index):
    kind_name = rng.choice(sorted(CONTAINERS))
    fixture, ext, own, cls = CONTAINERS[kind_name]
    name = f"{index:05d}-{kind_name}.{ext}"
    path = os.path.join(out, name)
    shutil.copy(os.path.join(fixtures, fixture), path)
    strip(path, cls)

    written = {}  # kind -> (artist, title) as the readers give it
    steps = []
    if rng.random() < 0.7:
        steps.append("own")
    if kind_name in WITH_FRONT_ID3 and own != "id3v2" and rng.random() < 0.3:
        steps.append("front")
    if kind_name in WITH_END_TAGS and own != "ape" and rng.random() < 0.5:
        steps.append("ape")
    if kind_name in WITH_END_TAGS and rng.random() < 0.5:
        steps.append(rng.choice(["v1", "v1-blank", "v1-album"]))
    if kind_name == "wave" and rng.random() < 0.5:
        steps.append("info")
    rng.shuffle(steps)
    # An ID3v1 record is appended last (an MP3's ID3v2 writer would drop
    # it), or right before the APE tag written last, which mutagen then puts
    # before it.
    steps.sort(key=lambda s: s.startswith("v1"))
    if "ape" in steps and steps[-1].startswith("v1") and rng.random() < 0.5:
        steps.remove("ape")
        steps.append("ape")
    record = b""
    for step in steps:
        artist, title = text(rng), text(rng)
        if rng.random() < 0.15:
            artist = ""
        if step == "own":
            if own == "ape":
                t = APEv2()
                if artist:
                    t["Artist"] = artist
                t["Title"] = title
                t.save(path)
            elif own == "id3v2" and kind_name == "mp3":
                t = ID3()
                if artist:
                    t.add(TPE1(encoding=rng.choice([1, 3]), text=[artist]))
                t.add(TIT2(encoding=rng.choice([1, 3]), text=[title]))
                before = tail(path)
                t.save(path, v2_version=rng.choice([3, 4]), v1=0)
                cut_end(path, before, written, name)
            elif own == "id3v2":
                f = cls(path)
                f.add_tags()
                if artist:
                    f.tags.add(TPE1(encoding=3, text=[artist]))
                f.tags.add(TIT2(encoding=3, text=[title]))
                f.save()
            else:
                f = cls(path)
                if f.tags is None:
                    f.add_tags()
                if own == "vorbis":
                    if artist:
                        f["artist"] = artist
                    f["title"] = title
                elif own == "mp4":
                    if artist:
                        f["\xa9ART"] = artist
                    f["\xa9nam"] = title
                elif own == "asf":
                    if artist:
                        f["Author"] = artist
                    f["Title"] = title
                f.save()
            written[own] = (artist, title)
        elif step == "front":
            t = ID3()
            if artist:
                t.add(TPE1(encoding=3, text=[artist]))
            t.add(TIT2(encoding=3, text=[title]))
            before = tail(path)
            t.save(path, v2_version=4, v1=0)
            cut_end(path, before, written, name)
            written["front"] = (artist, title)
        elif step == "ape":
            t = APEv2()
            if artist:
                t["Artist"] = artist
            t["Title"] = title
            if rng.random() < 0.5:
                t["Comment"] = text(rng, latin_only=True)
            t.save(path)
            written["ape"] = (artist, title)
        elif step == "info":
            wave_info(path, artist, title)
            written["riff-info"] = (artist, title)
        else:
            if step == "v1":
                a, t, album = v1_text(rng), v1_text(rng), ""
            elif step == "v1-blank":
                a, t, album = "", "", ""
            else:
                a, t, album = "", "", v1_text(rng)
            record = v1_record(t, a, album)
            with open(path, "ab") as f:
                f.write(record)
            written["id3v1"] = (a, t)
    # mutagen puts an APE tag before an ID3v1 record it recognises; one it
    # does not (the record's texts hold "APETAGEX") is left before the APE
    # tag, where it is no record: what was written counts only at the end.
    if "id3v1" in written and not open(path, "rb").read().endswith(record):
        del written["id3v1"]

    # The roles, by the readers' rules.
    if own == "ape":
        native = written.get("ape")
        end1 = written.get("id3v1")
        front = written.get("front")
        v2 = ("ape", native) if names(native) or not front else ("id3v2", front)
        v1 = ("id3v1", end1)
    elif kind_name in ("wave", "aiff"):
        v2 = ("id3v2", written.get("id3v2"))
        v1 = ("riff-info" if kind_name == "wave" else "aiff-text", written.get("riff-info"))
    else:
        native = written.get(own)
        front = written.get("front")
        if kind_name == "mp3":
            v2 = ("id3v2", native)
        else:
            v2 = (own, native) if names(native) or not front else ("id3v2", front)
        record, ape = written.get("id3v1"), written.get("ape")
        v1 = ("id3v1", record) if names(record) or not ape else ("ape", ape)

    def cells(role):
        kind, tag = role
        if not names(tag):
            return ["-", "", ""]
        return [kind, tag[0], tag[1]]
    print("\t".join([name] + cells(v1) + cells(v2)))


def main():
    fixtures, out, seed, count = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    rng = random.Random(seed)
    for i in range(count):
        write_one(rng, fixtures, out, i)


if __name__ == "__main__":
    main()
