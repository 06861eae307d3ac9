#!/usr/bin/env bash
# MakemapCrash.sh MAKEMAP VELLGAME WORK: the map makemap writes for the game names the functions in the report that
# "vellgame -crash" writes beside it; the report also names the display's and the sound's library. Anything but a
# regular file as the program is refused at once (a FIFO would otherwise hold makemap for ever).
set -u
makemap=$1
game=$2
work=$3
rm -rf "$work"
mkdir -p "$work/home"
mkfifo "$work/pipe"
for input in "$work/pipe" "$work"; do
    # The time limit only ends a hang; it is no measure.
    err=$(timeout 60 "$makemap" "$input" "$work/refused.map" 2>&1 >/dev/null)
    code=$?
    if [ $code -ne 1 ] || [[ "$err" != *"is not a regular file"* ]] || [ -e "$work/refused.map" ]; then
        echo "makemap $input: exit $code, said '$err'"
        exit 1
    fi
done
rm "$work/pipe"
"$makemap" "$game" "$work/vellgame.map" >/dev/null || { echo "makemap failed"; exit 1; }
cd "$work"
HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" XDG_CACHE_HOME="$work/home/cache" \
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$game" -crash >/dev/null 2>&1
status=0
if [ ! -s crash.txt ]; then
    echo "no crash.txt"
    exit 1
fi
for line in "^Exception: Breakpoint (code 0x80000003)" "^Logical Address: Vell::RaiseCrashNow()+0x" \
            "^[0-9A-F]* Vell::VellAppBase::ParseCommandLine()+0x" "^DDraw Ver: SDL 2\." "^DSound Ver: SDL 2\."; do
    grep -q -- "$line" crash.txt || { echo "missing: $line"; status=1; }
done
[ $status -eq 0 ] || cat crash.txt
exit $status
