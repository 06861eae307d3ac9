#!/usr/bin/env bash
# FifosInPlaceOfFiles.sh VELLGAME DATA WORK: a FIFO where the game writes or reads one of its files is never waited
# on. "vellgame -crash" beside a FIFO named crash.txt ends, the report beside it; the game with a FIFO as its
# settings.reg starts (the FIFO is kept aside as a damaged file is) and ends when asked. Headless, on SDL's dummy
# drivers. The time limits only end a hang; they are no measure.
set -u
game=$1
data=$2
work=$3
fail=0
rm -rf "$work"
mkdir -p "$work/crash" "$work/home/data" "$work/home/config/Vell/Vell Demo" "$work/home/cache" "$work/home/runtime"
chmod 700 "$work/home/runtime"
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" \
    XDG_CACHE_HOME="$work/home/cache" XDG_RUNTIME_DIR="$work/home/runtime" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# --- the crash report beside a FIFO named crash.txt
cd "$work/crash" || exit 1
mkfifo crash.txt
timeout 60 "$game" -crash >stdout.txt 2>stderr.txt
status=$?
if [ $status -eq 124 ]; then
    echo "crash: still waiting after 60 s"
    fail=1
fi
[ -p crash.txt ] || { echo "crash: crash.txt is no longer the FIFO"; fail=1; }
beside=$(ls crash-*.txt 2>/dev/null)
if [ -z "$beside" ] || ! grep -q "^Exception: Breakpoint (code 0x80000003)" $beside; then
    echo "crash: no report beside the FIFO"
    fail=1
fi
grep -q "could not be written to crash.txt; it is in crash-[0-9]*\.txt" stderr.txt ||
    { echo "crash: the error stream does not say where the report is:"; cat stderr.txt; fail=1; }

# --- the game with a FIFO as its settings file
settings="$work/home/config/Vell/Vell Demo/settings.reg"
mkfifo "$settings"
"$game" -changedir="$data" >"$work/game.txt" 2>&1 &
pid=$!
for _ in $(seq 600); do
    [ -e "$settings.bad" ] && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
done
if [ ! -p "$settings.bad" ]; then
    echo "settings: the FIFO was not kept aside"
    fail=1
fi
kill -TERM $pid 2>/dev/null
for _ in $(seq 300); do
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
done
if kill -0 $pid 2>/dev/null; then
    echo "settings: the game did not end when asked"
    kill -KILL $pid
    fail=1
fi
wait $pid 2>/dev/null
exit $fail
