#!/bin/sh
# The game program on SDL's dummy drivers, which write every box they are asked to show as a "[message box]" line:
# what only the author needs to hear of (words a command does not use, in a statement that runs on every pass; an
# expression short of an operand; a comic command that matches nothing) shows no box, while a script error still
# shows its one. The first scene plays a planted comic and shuts the game down when it is over.
#   WarningsShowNoBox.sh VELLGAME DATA WORK
set -e
game=$1 data=$2 work=$3
. "$(dirname "$0")/GameCopy.sh"
cat >>"$work/game/$entry/game.scr" <<'SCRIPT'
[post hello extra words] [write $planted "no marks" 1 2] [let {y = 1 +}]
[once] [no_such_command] [play_scene comics/planted] [endo]
[if scene_comics/planted_done] [shutdown] [endif]
SCRIPT
printf 'Hello.[wiat 50] Bye.' >"$work/game/comics/planted.ucd"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

status=0
"$game" -changedir="$work/game" 2>"$work/stderr" || status=$?
fail() {
    echo "$1" >&2
    cat "$work/stderr" >&2
    exit 1
}
[ $status -eq 0 ] || fail "the game ended with status $status"
boxes=$(grep -c '^\[message box\]' "$work/stderr" || true)
[ "$boxes" -eq 1 ] && grep -q '^\[message box\] .*No such operator"no_such_command"' "$work/stderr" ||
    fail "expected the one box of the unknown script command, got $boxes:"
grep -q 'ignores\|lacks an operand\|wiat' "$work/stderr" && fail "a warning reached the game's error stream:"
echo "the comic played to its end and only the script error showed a box"
