#!/usr/bin/env bash
# PlaySoundCheck.sh PLAY_SOUND SOURCE_FOLDER WORK: plays a sound into a file, then through SDL's disk driver, and
# checks that each output is there and holds the sound, not silence. The Ogg file is played with an MP3 twin of the
# same name beside it (a different rate), so a tool that plays the twin instead is caught by the rate it reports.
set -eu
tool=$1
source=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
cp "$source/tone.ogg" "$work/t.ogg"
cp "$source/tone.mp3" "$work/t.mp3"

# The peak of the 16-bit samples after SKIP bytes of FILE.
peak() {
    od -An -v -t d2 -j "$2" "$1" | tr -s ' ' '\n' | awk 'BEGIN { m = 0 } $1 != "" { v = $1 < 0 ? -$1 : $1; if (v > m) m = v } END { print m }'
}
check() {
    local what=$1 file=$2 skip=$3 least=$4
    [ -f "$file" ] || { echo "$what: no output file $file"; exit 1; }
    local size
    size=$(stat -c %s "$file")
    [ "$size" -ge "$least" ] || { echo "$what: $file holds $size bytes, fewer than $least"; exit 1; }
    [ "$(peak "$file" "$skip")" -gt 1000 ] || { echo "$what: $file holds only silence"; exit 1; }
}

# 101 ms of sound at 44100 Hz, 16-bit stereo, after a 44-byte header: at least 17,800 bytes.
out=$("$tool" "$work/t.ogg" "$work/t.wav")
case "$out" in *"22050 Hz"*) ;; *) echo "to file: played the wrong file: $out"; exit 1 ;; esac
check "to file" "$work/t.wav" 44 17800

out=$(SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/t.raw" "$tool" "$work/t.ogg" 2>/dev/null)
case "$out" in *"22050 Hz"*) ;; *) echo "disk driver: played the wrong file: $out"; exit 1 ;; esac
check "disk driver" "$work/t.raw" 0 8000

# Nothing to play is a failure, and so are arguments the tool cannot take.
if "$tool" "$work/none.ogg" "$work/none.wav" 2>/dev/null; then echo "a missing file played"; exit 1; fi
[ ! -e "$work/none.wav" ] || { echo "a missing file wrote output"; exit 1; }
set +e
"$tool" --bogus >/dev/null 2>&1
[ $? -eq 2 ] || { echo "bad arguments did not exit with 2"; exit 1; }
set -e
echo ok
