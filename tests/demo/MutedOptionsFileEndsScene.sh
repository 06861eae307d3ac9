#!/bin/sh
# The game program on SDL's dummy drivers, started with an options file whose mute byte is set, and a first scene
# that saves and quits 0.3 s in. Nothing in the game can lift a mute that it did not make itself, so the mute is not
# restored: the scene runs, the game ends by itself, and the file is written back unmuted with its volumes kept. The
# log says why.
#   MutedOptionsFileEndsScene.sh VELLGAME DATA WORK
set -e
game=$1 data=$2 work=$3
. "$(dirname "$0")/GameCopy.sh"
cat >>"$work/game/$entry/game.scr" <<'SCRIPT'
[once] [make_timer quit_wait] [set_timer quit_wait 30] [endo]
[if quit_wait_time_out] [save_game] [shutdown] [endif]
SCRIPT
: >"$work/game/log.txt"
options="$XDG_DATA_HOME/Vell/Vell Demo/options.bin"
mkdir -p "$(dirname "$options")"
# Music 0.40, effects 0.30, ambient 0.20, no custom cursors, muted, windowed at (-1, -1), no vertical sync.
printf '\050\0\0\0\036\0\0\0\024\0\0\0\0\001\0\377\377\377\377\377\377\377\377\0\0\0\0\0\0\0\0\0' >"$options"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

fail() {
    echo "$1" >&2
    cat "$work/stderr" >&2
    exit 1
}
status=0
timeout -s KILL 60 "$game" -changedir="$work/game" 2>"$work/stderr" || status=$?
[ $status -eq 0 ] || fail "the game ended with status $status (137: still standing under its pause after 60 s)"
# The volumes, the cursors and the mute; the screen mode is the dummy desktop's to choose.
written=$(od -An -tu1 -v -N14 "$options" | tr -s ' \n' ' ')
[ "$written" = " 40 0 0 0 30 0 0 0 20 0 0 0 0 0 " ] ||
    fail "options.bin written back as:$written"
grep -q "the sound was muted" "$work/game/log.txt" || fail "the log does not say that the mute was left out"
echo "the scene ran and the game ended by itself, unmuted, with its volumes kept"
