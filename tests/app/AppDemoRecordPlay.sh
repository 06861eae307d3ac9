#!/usr/bin/env bash
# AppDemoRecordPlay.sh APP_DEMO WORK: records a scripted run of the application example, plays it back at two
# speeds faster than it was recorded, and checks that every playback stays on the recording's path (exit status 0) and ends
# on the same frame, that a run without the input ends on another one, and that a playback made to leave the path
# fails. Leaves WORK/run.dmo for the dump test.
set -u
app=$1
work=$2
rm -rf "$work" && mkdir -p "$work"
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
"$app" -record "-demofile=$work/run.dmo" --speed 3 --script --updates 170 --png "$work/recorded.png" || exit 1
for speed in 4.5 9; do
    "$app" -play "-demofile=$work/run.dmo" --speed $speed --updates 170 --png "$work/played.png" ||
        { echo "the playback at speed $speed failed"; exit 1; }
    cmp "$work/recorded.png" "$work/played.png" || { echo "the playback at speed $speed ended on another frame"; exit 1; }
done
"$app" --speed 6 --updates 170 --png "$work/unscripted.png" || exit 1
if cmp -s "$work/recorded.png" "$work/unscripted.png"; then
    echo "the scripted input left no trace in the frame"
    exit 1
fi
# Ending 70 updates early closes the run (and writes its settings) where the recording still has input: the playback
# is out of step, and says so in its exit status.
if "$app" -play "-demofile=$work/run.dmo" --speed 9 --updates 100 2>"$work/diverged.txt"; then
    echo "a playback that left the recording's path exited 0"
    exit 1
fi
grep -q "out of step" "$work/diverged.txt" || { echo "the divergence was not reported"; cat "$work/diverged.txt"; exit 1; }
exit 0
