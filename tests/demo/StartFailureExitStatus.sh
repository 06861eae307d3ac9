#!/bin/sh
# The game program ended because it could not start says so in its exit status: a configuration that is broken,
# empty or missing, one without an entry scene, an entry scene that does not load, and a broken resource manifest
# each end the run with status 1. Headless: StartFailureExitStatus.sh VELLGAME DATA WORK
set -u
game=$1 data=$2 work=$3
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
fail=0
check() {
    what=$1 damage=$2
    rm -rf "$work"
    mkdir -p "$work/home/data" "$work/home/config" "$work/home/runtime"
    chmod 700 "$work/home/runtime"
    cp -r "$data" "$work/game"
    (cd "$work/game/properties" && eval "$damage")
    XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" XDG_RUNTIME_DIR="$work/home/runtime" \
        timeout 120 "$game" -changedir="$work/game" >"$work/stdout" 2>"$work/stderr"
    status=$?
    if [ $status -ne 1 ]; then
        echo "$what: exit status $status, expected 1"
        cat "$work/stderr"
        fail=1
    fi
}
check "broken configuration" "echo '<Common><Entry>x</Entry></Broken>' > config.xml"
check "empty configuration" ": > config.xml"
check "missing configuration" "rm config.xml"
check "no entry scene" "sed -i '/<Entry>/d' config.xml"
check "entry scene missing" "sed -i 's:<Entry>.*</Entry>:<Entry>scenes/nowhere/</Entry>:' config.xml"
check "broken resource manifest" "echo '<Broken' > resources.xml"
exit $fail
