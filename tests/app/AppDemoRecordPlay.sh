#!/usr/bin/env bash
# AppDemoRecordPlay.sh APP_DEMO WORK: records a scripted run of the application example, plays it back faster than
# it was recorded and checks that both end on the same frame, and that a run without the input ends on another one.
# Leaves WORK/run.dmo for the dump test.
set -u
app=$1
work=$2
rm -rf "$work" && mkdir -p "$work"
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
"$app" -record "-demofile=$work/run.dmo" --speed 3 --script --updates 170 --png "$work/recorded.png" || exit 1
"$app" -play "-demofile=$work/run.dmo" --speed 4.5 --updates 170 --png "$work/played.png" || exit 1
"$app" --speed 6 --updates 170 --png "$work/unscripted.png" || exit 1
cmp "$work/recorded.png" "$work/played.png" || { echo "the playback ended on another frame"; exit 1; }
if cmp -s "$work/recorded.png" "$work/unscripted.png"; then
    echo "the scripted input left no trace in the frame"
    exit 1
fi
