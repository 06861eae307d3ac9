#!/bin/sh
# The game program on SDL's dummy drivers, run as an ordinary user under a file-size limit smaller than the player's
# save: the save that cannot be written is told as one on a full disk is, the old save stays whole, and the game ends
# by itself as the script asks (not by the limit's signal, status 153).
#   SaveOverFileSizeLimit.sh VELLGAME DATA WORK
set -e
game=$1 data=$2 work=$3
. "$(dirname "$0")/GameCopy.sh"
sed -i 's:<loading_time>[0-9]*<:<loading_time>0<:; s:<loading_fade>[0-9]*<:<loading_fade>0<:' \
    "$work/game/properties/config.xml"
printf '%s\n' '[once] [save one_more] [save_game] [shutdown] [endo]' >>"$work/game/$entry/game.scr"
save="$XDG_DATA_HOME/Vell/Vell Demo/players/PLAYER/save.dat"
mkdir -p "$(dirname "$save")"
# 600 names, 10,204 bytes.
{
    printf '\130\002\000\000'
    awk 'BEGIN { for (i = 0; i < 600; i++) printf "\\017\\000flag_number_%03d\n", i }' | while read -r entry; do
        printf "$entry"
    done
} >"$save"
kept=$(od -An -tx1 -v "$save")
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

fail() {
    printf '%s\n' "$1" >&2
    cat "$work/stderr" >&2
    exit 1
}
status=0
timeout -s KILL 60 prlimit --fsize=8000 setpriv --bounding-set=-dac_override,-dac_read_search -- \
    "$game" -changedir="$work/game" 2>"$work/stderr" || status=$?
[ $status -eq 0 ] || fail "the game ended with status $status"
grep -q '^\[message box\] Saving failed: Your progress could not be saved' "$work/stderr" || fail "no box told of the save:"
grep -qx 'File too large\.' "$work/stderr" || fail "the box does not say why:"
[ "$(od -An -tx1 -v "$save")" = "$kept" ] || fail "the save was not kept whole"
[ "$(ls -A "$(dirname "$save")")" = save.dat ] || fail "left beside the save: $(ls -A "$(dirname "$save")")"
echo "the save over the file-size limit was told, the old one kept, and the game ended by itself"
