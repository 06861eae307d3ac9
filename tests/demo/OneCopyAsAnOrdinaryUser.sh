#!/bin/sh
# The game program on SDL's dummy drivers, run as an ordinary user would run it (without the right to write or read
# what its mode forbids), under a umask that takes the owner's rights from what it makes (0277 the writing, 0777
# everything): one copy runs at a time, as under 0022. A second copy, started while the first plays, is told and
# refused, and the first copy's progress is the one kept; the runtime folder holds one lock name however many copies
# started. The same in the shared temporary folder the game falls back on without a runtime folder.
#   OneCopyAsAnOrdinaryUser.sh VELLGAME DATA WORK
set -e
game=$1 data=$2 work=$3
. "$(dirname "$0")/GameCopy.sh"
sed -i 's:<loading_time>[0-9]*<:<loading_time>0<:; s:<loading_fade>[0-9]*<:<loading_fade>0<:' \
    "$work/game/properties/config.xml"
# Two installations of the game for one player: the first plays until told to stop, the second would save and end.
cp -r "$work/game" "$work/second"
printf '%s\n' '[once] [save first_copy] [save_game] [endo]' '[check_file stop.txt]' \
    '[if stop.txt_exists] [shutdown] [endif]' >>"$work/game/$entry/game.scr"
printf '%s\n' '[once] [save second_copy] [save_game] [shutdown] [endo]' >>"$work/second/$entry/game.scr"
save="$XDG_DATA_HOME/Vell/Vell Demo/players/PLAYER/save.dat"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

fail() {
    printf '%s\n' "$1" >&2
    cat "$work/stderr" "$work/stderr2" >&2 2>/dev/null
    exit 1
}
flags() { od -An -c -v "$save" 2>/dev/null | tr -d ' \n'; }
# As the player starts it: under the umask, without the superuser's rights over files.
start() {
    (umask "$mask" && exec timeout -s KILL 60 setpriv --bounding-set=-dac_override,-dac_read_search -- \
        "$game" -changedir="$1")
}

for case in "0022 runtime" "0277 runtime" "0777 runtime" "0777 temporary"; do
    set -- $case
    mask=$1
    rm -f "$save" "$work/game/$entry/stop.txt"
    # Each case starts with the lock still to be made, as after the player's log-in.
    if [ "$2" = temporary ]; then
        unset XDG_RUNTIME_DIR
        export TMPDIR="$work/tmp"
        rm -rf "$TMPDIR"
        mkdir "$TMPDIR"
        runtime="$TMPDIR/vell-$(id -u)"
    else
        runtime=$XDG_RUNTIME_DIR
        rm -f "$runtime"/*
    fi
    : >"$work/stderr2"
    start "$work/game" 2>"$work/stderr" &
    first=$!
    # The first copy holds the lock before its first scene saves.
    for _ in $(seq 600); do
        flags | grep -q first_copy && break
        kill -0 $first 2>/dev/null || break
        sleep 0.1
    done
    flags | grep -q first_copy || fail "$case: the first copy did not start"
    status=0
    start "$work/second" 2>"$work/stderr2" || status=$?
    touch "$work/game/$entry/stop.txt"
    firstStatus=0
    wait $first || firstStatus=$?
    [ $status -eq 0 ] && [ $firstStatus -eq 0 ] || fail "$case: the copies ended with status $firstStatus and $status"
    grep -qx 'Vell Demo is already running: the running copy was asked to show itself.' "$work/stderr2" ||
        fail "$case: the second copy was not told that the first runs"
    [ "$(flags)" = '001\0\0\0\n\0first_copy' ] || fail "$case: the save holds $(flags), not the first copy's flag"
    [ "$(ls -A "$runtime")" = Vell_DemoMutex.lock ] || fail "$case: the runtime folder holds $(ls -A "$runtime")"
    [ "$2" != temporary ] || [ "$(ls -A "$TMPDIR")" = "vell-$(id -u)" ] || fail "$case: $TMPDIR holds $(ls -A "$TMPDIR")"
done
echo "under umask 0022, 0277 and 0777 the second copy was told and refused, the first copy's progress kept, one lock name"
