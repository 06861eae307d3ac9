#!/usr/bin/env bash
# DemodumpRecorded.sh DEMODUMP DEMO WORK: dumps a recorded demo, then copies of it cut inside the header and inside
# the first file read's content; the cut ones must fail with the place where they break.
set -u
dump=$1
demo=$2
work=$3
mkdir -p "$work"
out=$("$dump" "$demo") || { echo "the recorded demo did not dump"; exit 1; }
for want in "version 2" "updates 170" "file-read ok=1 bytes=" "key-down key=39" "char char=120" "wheel notches=2" \
            "button down code=2" "move-abs x=100 y=120"; do
    grep -qF "$want" <<<"$out" || { printf 'missing "%s" in\n%s\n' "$want" "$out"; exit 1; }
done
head -c 10 "$demo" > "$work/header-cut.dmo"
head -c 120 "$demo" > "$work/event-cut.dmo"
if err=$("$dump" "$work/header-cut.dmo" 2>&1); then echo "a cut header dumped"; exit 1; fi
grep -qF "header breaks at file byte 8" <<<"$err" || { echo "header cut: $err"; exit 1; }
if err=$("$dump" "$work/event-cut.dmo" 2>&1); then echo "a cut event dumped"; exit 1; fi
grep -qE "damaged file-read event at bit [0-9]+: .*event stream bit [0-9]+, file byte [0-9]+" <<<"$err" ||
    { echo "event cut: $err"; exit 1; }
