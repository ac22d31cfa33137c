#!/usr/bin/env bash
# Makes the container fixtures of this folder: a twentieth of a second of
# silence (8 kHz mono) from Debian's ffmpeg, tagged by python3-mutagen and, as
# second writers, by ffmpeg's -metadata and kid3-cli. Only needed to remake
# them, never to build or test:
#   apt-get install ffmpeg python3-mutagen kid3-cli && tests/data/containers/make-fixtures.sh
# expected.tsv (file, artist, title, which tag; written by hand) says what
# each one must give.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
py=/usr/bin/python3

silence() {  # silence NAME FFMPEG-OUTPUT-OPTIONS...: a fresh untagged file
  ffmpeg -nostdin -loglevel error -f lavfi -i anullsrc=r=8000:cl=mono -t 0.05 \
    -map_metadata -1 -fflags +bitexact "${@:2}" "$work/$1"
}
keep() { cp "$work/$1" "./${2:-$1}"; }
mutagen() {  # mutagen FILE PYTHON: runs PYTHON with `path` set
  "$py" -c "import sys; path = sys.argv[1]
$2" "$work/$1"
}

# FLAC: Vorbis comment, two artists (first counts)
silence flac-mutagen.flac -c:a flac
mutagen flac-mutagen.flac '
from mutagen.flac import FLAC
f = FLAC(path); f["TITLE"] = "Песня"; f["ARTIST"] = ["Ветер", "Гроза"]; f.save()'
keep flac-mutagen.flac

# FLAC with an ID3v2 tag in front and no Vorbis comment
silence flac-id3-front.flac -c:a flac
mutagen flac-id3-front.flac '
from mutagen.flac import FLAC
from mutagen.id3 import ID3, TIT2, TPE1
f = FLAC(path); f.delete(); f.save()
t = ID3(); t.add(TIT2(encoding=3, text=["Front Song"])); t.add(TPE1(encoding=3, text=["Front Band"]))
t.save(path, v2_version=4, v1=0)'
keep flac-id3-front.flac

# FLAC with an ID3v2 tag in front and a Vorbis comment: the comment counts
silence flac-id3-and-comment.flac -c:a flac
mutagen flac-id3-and-comment.flac '
from mutagen.flac import FLAC
from mutagen.id3 import ID3, TIT2, TPE1
f = FLAC(path); f["title"] = "Comment Song"; f["artist"] = "Comment Band"; f.save()
t = ID3(); t.add(TIT2(encoding=3, text=["Front Song"])); t.add(TPE1(encoding=3, text=["Front Band"]))
t.save(path, v2_version=3, v1=0)'
keep flac-id3-and-comment.flac

# FLAC by kid3-cli and by ffmpeg
silence flac-kid3.flac -c:a flac
kid3-cli -c 'set title "Ночь"' -c 'set artist "Кино"' "$work/flac-kid3.flac"
keep flac-kid3.flac
ffmpeg -nostdin -loglevel error -f lavfi -i anullsrc=r=8000:cl=mono -t 0.05 -fflags +bitexact \
  -c:a flac -metadata title="Звезда" -metadata artist="Кино" "$work/flac-ffmpeg.flac"
keep flac-ffmpeg.flac

# Ogg Vorbis, Opus and FLAC
silence vorbis-mutagen.ogg -c:a libvorbis
mutagen vorbis-mutagen.ogg '
from mutagen.oggvorbis import OggVorbis
f = OggVorbis(path); f["title"] = "Песня"; f["Artist"] = "Ветер"; f.save()'
keep vorbis-mutagen.ogg
# (kid3-cli 3.9.3 fails to write Ogg files here: ffmpeg is the second writer)
ffmpeg -nostdin -loglevel error -f lavfi -i anullsrc=r=8000:cl=mono -t 0.05 -fflags +bitexact \
  -c:a libvorbis -metadata title="Ночь" -metadata artist="Кино" "$work/vorbis-ffmpeg.ogg"
keep vorbis-ffmpeg.ogg
silence speex-mutagen.spx -c:a libspeex
mutagen speex-mutagen.spx '
from mutagen.oggspeex import OggSpeex
f = OggSpeex(path); f["TITLE"] = "Песня"; f["ARTIST"] = "Ветер"; f.save()'
keep speex-mutagen.spx
silence opus-mutagen.opus -c:a libopus
mutagen opus-mutagen.opus '
from mutagen.oggopus import OggOpus
f = OggOpus(path); f["TITLE"] = "Гроза"; f["ARTIST"] = ["Ёлка", "Ветер"]; f.save()'
keep opus-mutagen.opus
silence oggflac-mutagen.oga -c:a flac -f ogg
mutagen oggflac-mutagen.oga '
from mutagen.oggflac import OggFLAC
f = OggFLAC(path); f["TITLE"] = "Песня"; f["ARTIST"] = "Ветер"; f.save()'
keep oggflac-mutagen.oga

# MP4: moov after mdat (ffmpeg's default), moov first, no item list
silence m4a-mutagen.m4a -c:a aac
mutagen m4a-mutagen.m4a '
from mutagen.mp4 import MP4
f = MP4(path); f["\xa9nam"] = "Песня"; f["\xa9ART"] = "Ветер"; f.save()'
keep m4a-mutagen.m4a
silence m4a-faststart.m4a -c:a aac -movflags +faststart
mutagen m4a-faststart.m4a '
from mutagen.mp4 import MP4
f = MP4(path); f["\xa9nam"] = "Night Song"; f["\xa9ART"] = "Band"; f.save()'
keep m4a-faststart.m4a
silence m4a-no-ilst.m4a -c:a aac
mutagen m4a-no-ilst.m4a '
from mutagen.mp4 import MP4
f = MP4(path); f.delete()'
keep m4a-no-ilst.m4a
ffmpeg -nostdin -loglevel error -f lavfi -i anullsrc=r=8000:cl=mono -t 0.05 -fflags +bitexact \
  -c:a aac -metadata title="Звезда" -metadata artist="Кино" "$work/m4a-ffmpeg.m4a"
keep m4a-ffmpeg.m4a

# ASF (WMA): the Content Description Object, UTF-16
silence wma-mutagen.wma -c:a wmav2
mutagen wma-mutagen.wma '
from mutagen.asf import ASF
f = ASF(path); f["Title"] = "Песня"; f["Author"] = "Ветер"; f.save()'
keep wma-mutagen.wma
ffmpeg -nostdin -loglevel error -f lavfi -i anullsrc=r=8000:cl=mono -t 0.05 -fflags +bitexact \
  -c:a wmav2 -metadata title="Звезда" -metadata artist="Кино" "$work/wma-ffmpeg.wma"
keep wma-ffmpeg.wma

# WAV: LIST-INFO in UTF-8 (ffmpeg), in windows-1251 (written below, as old
# Windows tools did: no Debian tagger writes that code page), an id3 chunk
# (mutagen), both with different texts
ffmpeg -nostdin -loglevel error -f lavfi -i anullsrc=r=8000:cl=mono -t 0.05 -fflags +bitexact \
  -metadata title="Песня" -metadata artist="Ветер" "$work/wav-info-utf8.wav"
keep wav-info-utf8.wav
silence wav-info-1251.wav
"$py" - "$work/wav-info-1251.wav" <<'PY'
import struct, sys
path = sys.argv[1]
data = open(path, 'rb').read()
def chunk(cid, body):
    return cid + struct.pack('<I', len(body)) + body + (b'\0' if len(body) % 2 else b'')
info = b'INFO' + chunk(b'INAM', 'Песня'.encode('cp1251') + b'\0') + chunk(b'IART', 'Ветер'.encode('cp1251') + b'\0')
body = data[12:] + chunk(b'LIST', info)
open(path, 'wb').write(b'RIFF' + struct.pack('<I', 4 + len(body)) + b'WAVE' + body)
PY
keep wav-info-1251.wav
silence wav-id3.wav
mutagen wav-id3.wav '
from mutagen.wave import WAVE
from mutagen.id3 import TIT2, TPE1
f = WAVE(path); f.add_tags(); f.tags.add(TIT2(encoding=3, text=["Песня"])); f.tags.add(TPE1(encoding=3, text=["Ветер"])); f.save()'
keep wav-id3.wav
ffmpeg -nostdin -loglevel error -f lavfi -i anullsrc=r=8000:cl=mono -t 0.05 -fflags +bitexact \
  -metadata title="Info Song" -metadata artist="Info Band" "$work/wav-info-and-id3.wav"
mutagen wav-info-and-id3.wav '
from mutagen.wave import WAVE
from mutagen.id3 import TIT2, TPE1
f = WAVE(path); f.add_tags(); f.tags.add(TIT2(encoding=1, text=["Id3 Song"])); f.tags.add(TPE1(encoding=1, text=["Id3 Band"])); f.save()'
keep wav-info-and-id3.wav

# AIFF: ID3 chunk (mutagen), NAME/AUTH (ffmpeg)
silence aiff-mutagen.aiff
mutagen aiff-mutagen.aiff '
from mutagen.aiff import AIFF
from mutagen.id3 import TIT2, TPE1
f = AIFF(path); f.add_tags(); f.tags.add(TIT2(encoding=3, text=["Песня"])); f.tags.add(TPE1(encoding=3, text=["Ветер"])); f.save()'
keep aiff-mutagen.aiff
ffmpeg -nostdin -loglevel error -f lavfi -i anullsrc=r=8000:cl=mono -t 0.05 -fflags +bitexact \
  -metadata title="Night Song" -metadata author="Band" "$work/aiff-ffmpeg.aiff"
keep aiff-ffmpeg.aiff

# APEv2: WavPack (ffmpeg), and the headers of Monkey's Audio and Musepack
# (no Debian encoder writes them) with mutagen's APEv2 tag
silence wavpack-mutagen.wv -c:a wavpack
mutagen wavpack-mutagen.wv '
from mutagen.apev2 import APEv2
t = APEv2(); t["Title"] = "Песня"; t["Artist"] = ["Ветер", "Гроза"]; t.save(path)'
keep wavpack-mutagen.wv
"$py" -c "import sys; open(sys.argv[1],'wb').write(b'MAC \x96\x0f' + bytes(58))" "$work/ape-mutagen.ape"
mutagen ape-mutagen.ape '
from mutagen.apev2 import APEv2
t = APEv2(); t["TITLE"] = "Гроза"; t["ARTIST"] = "Ёлка"; t.save(path)'
keep ape-mutagen.ape
"$py" -c "import sys; open(sys.argv[1],'wb').write(b'MPCK' + bytes(60))" "$work/mpc-mutagen.mpc"
mutagen mpc-mutagen.mpc '
from mutagen.apev2 import APEv2
t = APEv2(); t["Title"] = "Night Song"; t["Artist"] = "Band"; t.save(path)'
keep mpc-mutagen.mpc

# MP3: an APEv2 tag at the end, with and without an ID3v1 record after it
"$py" -c "import sys; open(sys.argv[1],'wb').write((b'\xff\xfb\x90\x64' + bytes(413)) * 2)" "$work/mp3-ape.mp3"
mutagen mp3-ape.mp3 '
from mutagen.apev2 import APEv2
t = APEv2(); t["Title"] = "Песня"; t["Artist"] = "Ветер"; t.save(path)'
keep mp3-ape.mp3
cp "$work/mp3-ape.mp3" "$work/mp3-ape-v1.mp3"
mutagen mp3-ape-v1.mp3 '
f = open(path, "ab")
f.write(b"TAG" + b"V1 Song".ljust(30, b"\0") + b"V1 Band".ljust(30, b"\0") + bytes(64) + b"\xff")'
keep mp3-ape-v1.mp3

# Extensions that lie: FLAC named .mp3, MP3 (ID3v2) named .wma
keep flac-mutagen.flac flac-named.mp3
cp ../mid3v2-v24.mp3 ./mp3-named.wma
