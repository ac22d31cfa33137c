#!/usr/bin/env bash
# Makes the tag fixtures of this folder with third-party taggers from Debian
# (python3-mutagen, eyed3, id3v2). Only needed to remake them, never to build
# or test:  apt-get install python3-mutagen eyed3 id3v2 && tests/data/make-fixtures.sh
# Each file is two silent MPEG frame headers (834 bytes, no audio) plus tags.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
py=/usr/bin/python3  # Debian's python, which has mutagen

base() {  # base NAME: a fresh untagged file
  "$py" -c "import sys; open(sys.argv[1],'wb').write((b'\xff\xfb\x90\x64' + bytes(413)) * 2)" "$work/$1"
}
keep() { cp "$work/$1" "./$1"; }

# A small uncompressed 24x24 PNG (1820 bytes) to stand for a cover picture.
"$py" - "$work/cover.png" <<'PY'
import struct, sys, zlib
w = h = 24
rows = b''.join(b'\x00' + bytes(((x * 37 + y * 11) ^ 0xFF) & 0xFF for x in range(w * 3)) for y in range(h))
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
open(sys.argv[1], 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0))
                              + chunk(b'IDAT', zlib.compress(rows, 0)) + chunk(b'IEND', b''))
PY

# eyeD3
base eyed3-v23-utf16.mp3
eyeD3 -Q --to-v2.3 -t "Песня" -a "Ветер" "$work/eyed3-v23-utf16.mp3" >/dev/null
keep eyed3-v23-utf16.mp3

base eyed3-v24-utf8.mp3
eyeD3 -Q --to-v2.4 --encoding utf8 -t "Гроза" -a "Ёлка и Ко" "$work/eyed3-v24-utf8.mp3" >/dev/null
keep eyed3-v24-utf8.mp3

base eyed3-v24-utf16be.mp3
eyeD3 -Q --to-v2.4 --encoding utf16-be -t "Night Song" -a "Ветер" "$work/eyed3-v24-utf16be.mp3" >/dev/null
keep eyed3-v24-utf16be.mp3

base eyed3-v23-picture-first.mp3
eyeD3 -Q --to-v2.3 --add-image "$work/cover.png:FRONT_COVER" -t "Песня" -a "Ветер" "$work/eyed3-v23-picture-first.mp3" >/dev/null
keep eyed3-v23-picture-first.mp3

base eyed3-v1-and-v23.mp3
eyeD3 -Q --to-v2.3 -t "New Song" -a "New Band" "$work/eyed3-v1-and-v23.mp3" >/dev/null
eyeD3 -Q -1 -t "Old Song" -a "Old Band" "$work/eyed3-v1-and-v23.mp3" >/dev/null
keep eyed3-v1-and-v23.mp3

# mutagen: its command-line tool (ID3v2.4) and its library (2.3 and 2.4)
base mid3v2-v24.mp3
mid3v2 -t "Песня" -a "Ветер" "$work/mid3v2-v24.mp3"
keep mid3v2-v24.mp3

base mid3v2-v24-picture.mp3
mid3v2 -p "$work/cover.png:Cover:3:image/png" -t "Picture Song" -a "Ветер" "$work/mid3v2-v24-picture.mp3"
keep mid3v2-v24-picture.mp3

mutagen_tag() {  # mutagen_tag NAME VERSION ENCODING V1 TITLE ARTIST...
  base "$1"
  "$py" - "$work/$1" "${@:2}" <<'PY'
import sys
from mutagen.id3 import ID3, TIT2, TPE1
path, version, encoding, v1, title, *artists = sys.argv[1:]
tag = ID3()
tag.add(TIT2(encoding=int(encoding), text=[title]))
tag.add(TPE1(encoding=int(encoding), text=artists))
tag.save(path, v2_version=int(version), v1=int(v1))
PY
  keep "$1"
}
mutagen_tag mutagen-v23-utf16-two-artists.mp3 3 1 0 "Песня" "Ветер" "Гроза"
mutagen_tag mutagen-v24-utf8-two-artists.mp3 4 3 0 "Песня" "Ветер" "Гроза"
mutagen_tag mutagen-v23-latin1-with-v1.mp3 3 0 2 "Song Title" "Band"

# id3lib's id3v2: code page 1251 bytes in both tags, as old Windows taggers wrote them
base id3v2-cp1251.mp3
id3v2 -t "$(printf '\xcf\xe5\xf1\xed\xff')" -a "$(printf '\xc2\xe5\xf2\xe5\xf0')" "$work/id3v2-cp1251.mp3"
keep id3v2-cp1251.mp3

base id3v2-v1-only.mp3
id3v2 -1 -t "Song" -a "Band" "$work/id3v2-v1-only.mp3"
keep id3v2-v1-only.mp3

# What mutagen reads back (ID3v2), and the ID3v1 record's fields in code page 1251.
for f in *.mp3; do
  "$py" - "$f" <<'PY'
import sys
from mutagen.id3 import ID3, ID3NoHeaderError
f = sys.argv[1]
try:
    t = ID3(f, translate=False, load_v1=False)
    v2 = f"v2.{t.version[1]} TIT2={t.get('TIT2')!s} TPE1={t.get('TPE1')!s}"
except ID3NoHeaderError:
    v2 = "no ID3v2"
rec = open(f, 'rb').read()[-128:]
field = lambda a: rec[a:a + 30].rstrip(bytes(range(33))).decode('cp1251')
v1 = f"v1 title={field(3)} artist={field(33)}" if rec[:3] == b'TAG' else "no ID3v1"
print(f"{f}: {v2}; {v1}")
PY
done
