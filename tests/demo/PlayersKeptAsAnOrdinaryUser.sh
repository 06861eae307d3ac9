#!/bin/sh
# The game program on SDL's dummy drivers, run as an ordinary user would run it (without the right to read what its
# mode forbids), keeps every player it has met:
# - a player a script adds with a name longer than the name entry takes is listed again at the next start;
# - that player's save, made unreadable (as after a restore under another owner), is told and never written over,
#   neither at the start, nor through select_player, nor by a save;
# - a player list filled with zeros (a file cut short by a power loss) is damaged, not a first run: the players come
#   back from their folders, and the log says so.
#   PlayersKeptAsAnOrdinaryUser.sh VELLGAME DATA WORK
set -e
game=$1 data=$2 work=$3
. "$(dirname "$0")/GameCopy.sh"
script="$work/game/$entry/game.scr"
# No loading screen to wait through: each run is its first scene's first pass.
sed -i 's:<loading_time>[0-9]*<:<loading_time>0<:; s:<loading_fade>[0-9]*<:<loading_fade>0<:' \
    "$work/game/properties/config.xml"
cp "$script" "$work/game.scr"
profile="$XDG_DATA_HOME/Vell/Vell Demo"
save="$profile/players/GRANDMOTHER ELIZABETH/save.dat"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

fail() {
    echo "$1" >&2
    cat "$work/stderr" >&2
    exit 1
}
# One run of the game with these statements at the end of the first scene's script.
run() {
    cp "$work/game.scr" "$script"
    printf '%s\n' "$1" >>"$script"
    : >"$work/game/log.txt"
    status=0
    timeout -s KILL 60 setpriv --bounding-set=-dac_override,-dac_read_search -- \
        "$game" -changedir="$work/game" 2>"$work/stderr" || status=$?
    [ $status -eq 0 ] || fail "the game ended with status $status"
}
listed() { od -An -c -v "$profile/players.lst" | tr -d ' \n'; }

run '[once] [write $gname "Grandmother Elizabeth"] [add_player $gname] [select_player 2] [save granny] [save_game] [shutdown] [endo]'
kept=$(od -An -tx1 -v "$save")
# Made unreadable before the next start, which reads it, then chooses another player and her again, and saves.
chmod 000 "$save"
run '[once] [select_player 1] [select_player 2] [save granny_again] [save_game] [shutdown] [endo]'
listed | grep -q 'GrandmotherElizabeth.*GrandmotherElizabeth' || fail "the added player is not listed: $(listed)"
[ "$(stat -c %a "$save")" = 0 ] && [ "$(od -An -tx1 -v "$save")" = "$kept" ] || fail "the unreadable save was written over"
grep -q '^\[message box\] Saving failed: Your progress could not be saved' "$work/stderr" &&
    grep -q '^the saved game there cannot be read: Permission denied\.$' "$work/stderr" || fail "no box told of the save:"
grep -q 'save.dat: the saved game there cannot be read: Permission denied' "$work/game/log.txt" ||
    fail "the log does not tell of the save: $(cat "$work/game/log.txt")"
chmod 644 "$save"

head -c 4096 /dev/zero >"$profile/players.lst"
run '[once] [shutdown] [endo]'
listed | grep -q 'Player.*Player.*GRANDMOTHERELIZABETH' || fail "players dropped out: $(listed)"
grep -q 'players.lst: 4090 bytes after the last name: the players are taken from their folders' "$work/game/log.txt" ||
    fail "the log does not tell of the damaged list: $(cat "$work/game/log.txt")"
[ "$(od -An -tx1 -v "$save")" = "$kept" ] || fail "the save changed after the damaged list"
echo "every player was kept: the long name listed, the unreadable save untouched, the zero-filled list damaged"
