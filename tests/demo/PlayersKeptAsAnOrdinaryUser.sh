#!/bin/sh
# The game program on SDL's dummy drivers, run as an ordinary user would run it (without the right to read what its
# mode forbids), keeps every player it has met:
# - a player a script adds with a name longer than the name entry takes is listed again at the next start;
# - that player's save, made unreadable (as after a restore under another owner), is told and never written over,
#   neither at the start, nor through select_player, nor by a save;
# - a player list filled with zeros (a file cut short by a power loss) is damaged, not a first run: the players come
#   back from their folders, and the log says so;
# - a player list and an options file the game may not read are told and kept as they stand, bytes and mode, and a
#   later start that can read them finds every player (one who never saved too) and every setting;
# - a file the game writes is always its owner's to read and write, whatever else its old mode kept;
# - a save whose beginning a crash zeroed is told and kept aside whole, and the saves go on;
# - a damaged save holds what could be read from then on: the menu's Continue after the box, and a start after a
#   kill -9 right after the box, play with every name read;
# - a damaged save chosen while saving is forbidden is kept aside, but neither it nor the list is written until a
#   save is allowed, and the box says so;
# - each file kept unwritten and each save that fails is told in a box of its own, whichever came first.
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
    printf '%s\n' "$1" >&2
    cat "$work/stderr" >&2
    exit 1
}
# One run of the game with these statements at the end of the first scene's script (and the second's at its start).
run() {
    { printf '%s\n' "${2:-}"; cat "$work/game.scr"; printf '%s\n' "$1"; } >"$script"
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

list="$profile/players.lst" options="$profile/options.bin"
run '[once] [write $bob "Bob"] [add_player $bob] [select_player 2] [save_game] [shutdown] [endo]'
listedBytes=$(od -An -tx1 -v "$list")
printf '\041' | dd of="$options" conv=notrunc 2>/dev/null  # music at 33 in 100
optionBytes=$(od -An -tx1 -v "$options")
chmod 000 "$list" "$options"
run '[once] [save unread_list] [save_game] [shutdown] [endo]'
[ "$(stat -c %a "$list")" = 0 ] && [ "$(od -An -tx1 -v "$list")" = "$listedBytes" ] ||
    fail "the list the game could not read was written over: mode $(stat -c %a "$list"), $(listed)"
[ "$(stat -c %a "$options")" = 0 ] && [ "$(od -An -tx1 -v "$options")" = "$optionBytes" ] ||
    fail "the options file the game could not read was written over: mode $(stat -c %a "$options")"
grep -q '^\[message box\] Saving failed: Your settings could not be saved' "$work/stderr" ||
    fail "no box told of the options file:"
grep -q "options.bin: the settings there cannot be read: Permission denied" "$work/stderr" ||
    fail "stderr does not tell of the options file:"
grep -q "options.bin: the settings there cannot be read: Permission denied" "$work/game/log.txt" ||
    fail "the log does not tell of the options file: $(cat "$work/game/log.txt")"
grep -q "players.lst: the list of players there cannot be read: Permission denied" "$work/stderr" ||
    fail "stderr does not tell of the list:"
grep -q 'players.lst: Permission denied: the players are taken from their folders' "$work/game/log.txt" ||
    fail "the log does not tell of the list: $(cat "$work/game/log.txt")"
# Readable again, with a mode that lets the owner read only: written, it is the owner's to read and write again, the
# group's reading kept.
chmod 440 "$list"
chmod 600 "$options"
run '[once] [shutdown] [endo]'
listed | grep -q 'GRANDMOTHERELIZABETH.*Player.*GRANDMOTHERELIZABETH.*Bob' || fail "players dropped out: $(listed)"
[ "$(stat -c %a "$list")" = 640 ] || fail "the list written is of mode $(stat -c %a "$list")"
[ "$(od -An -tx1 -N1 "$options" | tr -d ' ')" = 21 ] || fail "the options were not kept: $(od -An -tx1 "$options")"

# A 600-name save whose first 4 KiB a crash zeroed: a count of none, and 10,200 bytes after it.
{
    printf '\130\002\000\000'
    awk 'BEGIN { for (i = 0; i < 600; i++) printf "\\017\\000flag_number_%03d\n", i }' | while read -r entry; do
        printf "$entry"
    done
} >"$save"
dd if=/dev/zero of="$save" bs=4096 count=1 conv=notrunc 2>/dev/null
damaged=$(od -An -tx1 -v "$save")
run '[once] [save after_damage] [save_game] [shutdown] [endo]'
[ "$(od -An -tx1 -v "$save.bad" 2>/dev/null)" = "$damaged" ] || fail "the damaged save was not kept aside"
[ "$(od -An -c -v "$save" | tr -d ' \n')" = '001\0\0\0\f\0after_damage' ] ||
    fail "the save did not go on: $(od -An -c -v "$save")"
grep -q '^\[message box\] Saved game damaged: Your saved game in the folder' "$work/stderr" ||
    fail "no box told of the damaged save:"
grep -q 'save.dat: the saved game is damaged: 10200 bytes after the last name: its bytes are kept as .*save.dat.bad' \
    "$work/game/log.txt" || fail "the log does not tell of the damaged save: $(cat "$work/game/log.txt")"

# The demo's save of a started game, with one stray byte after its last name.
rm -f "$save".bad*
rest='\a\0got_cup\a\0got_key\a\0place_1\a\0started'
damage() { printf '\004\000\000\000\007\000got_cup\007\000got_key\007\000place_1\007\000started\000' >"$save"; }
damage
damaged=$(od -An -tx1 -v "$save")
# Continue, as the menu's button gives it, right after the box: the save is read again and the game goes on.
run '[if b_continue_is_clicked] [shutdown] [endif]' '[once] [post b_continue_is_clicked] [endo]'
[ "$(grep -c '^Loading game' "$work/game/log.txt")" = 2 ] || fail "Continue did not load: $(cat "$work/game/log.txt")"
grep -q '^\[message box\] Saved game damaged: Your saved game in the folder' "$work/stderr" ||
    fail "no box told of the damaged save:"
[ "$(od -An -c -v "$save" | tr -d ' \n')" = '004\0\0\0'"$rest" ] ||
    fail "Continue lost the names read: $(od -An -c -v "$save")"
[ "$(od -An -tx1 -v "$save.bad")" = "$damaged" ] || fail "the damaged save was not kept aside"
# Killed right after the box: the next start plays with every name read.
rm -f "$save".bad*
damage
cp "$work/game.scr" "$script"
: >"$work/stderr"
setpriv --bounding-set=-dac_override,-dac_read_search -- "$game" -changedir="$work/game" 2>"$work/stderr" &
pid=$!
for _ in $(seq 600); do
    grep -q '^\[message box\] Saved game damaged' "$work/stderr" && break
    sleep 0.1
done
kill -9 $pid
wait $pid 2>/dev/null || true
grep -q '^\[message box\] Saved game damaged' "$work/stderr" || fail "no box told of the damaged save:"
[ "$(od -An -tx1 -v "$save.bad")" = "$damaged" ] || fail "the damaged save was not kept aside before the kill"
run '[once] [if got_cup and got_key and place_1 and started] [save all_read] [endif] [save_game] [shutdown] [endo]'
[ "$(od -An -c -v "$save" | tr -d ' \n')" = '005\0\0\0\b\0all_read'"$rest" ] ||
    fail "the start after the kill lost the names read: $(od -An -c -v "$save")"

# Each file the game keeps unwritten and each save that fails is told, one box each, whichever comes first, in the
# order the start meets them: the settings, the list, the save. The list's box says that the list is not saved. The
# player is the default one, whom the start takes while the list cannot be read.
run '[once] [select_player 1] [save_game] [shutdown] [endo]'
save="$profile/players/PLAYER/save.dat"
[ -f "$save" ] || fail "the default player has no save"
folder=$(dirname "$save")
boxes() { grep '^\[message box\] Saving failed: ' "$work/stderr" | cut -d' ' -f5-7 | tr '\n' ','; }
for case in "list save" "options save" "list folder" "list options save"; do
    expected=
    for part in $case; do
        case $part in
        list) chmod 000 "$list" && expected="${expected}The list of," ;;
        options) chmod 000 "$options" && expected="Your settings could,$expected" ;;
        save) chmod 000 "$save" ;;
        folder) chmod 555 "$folder" ;;
        esac
    done
    expected="${expected}Your progress could,"
    run '[once] [save found] [save_game] [save_game] [shutdown] [endo]'
    chmod 600 "$list" "$options" "$save"
    chmod 700 "$folder"
    [ "$(boxes)" = "$expected" ] || fail "$case: the boxes told $(boxes) not $expected"
    why='^It is kept as it is: nothing is saved for this player until the game can read it\.$'
    [ "$case" != "list folder" ] || why='^Permission denied\.$'
    grep -q "$why" "$work/stderr" || fail "$case: the save's box does not say why:"
done
grep -q 'the list is not saved until the game can read it' "$work/stderr" || fail "the list's box does not say so:"
! od -An -c -v "$save" | tr -d ' \n' | grep -q found || fail "a save the game could not read or write was written"

# A two-player list whose second player's save has a stray byte at its end, chosen while saving is forbidden: the
# save is kept aside but left as it is, and the list too (also at the exit), and the box says that it waits; the
# first save allowed writes the names read over it.
rm -rf "$profile"
run '[once] [write $bob "Bob"] [add_player $bob] [select_player 2] [save got_cup] [save got_key] [select_player 1] [shutdown] [endo]'
save="$profile/players/BOB/save.dat"
printf '\000' >>"$save"
damaged=$(od -An -tx1 -v "$save") listedBytes=$(od -An -tx1 -v "$list") node=$(stat -c %i "$save")
run '[once] [forbid_saving] [select_player 2] [save played] [shutdown] [endo]'
[ "$(od -An -tx1 -v "$save")" = "$damaged" ] && [ "$(stat -c %i "$save")" = "$node" ] ||
    fail "the damaged save was written while saving was forbidden: $(od -An -c -v "$save")"
[ "$(od -An -tx1 -v "$list")" = "$listedBytes" ] || fail "the list was written while saving was forbidden: $(listed)"
[ "$(od -An -tx1 -v "$save.bad" 2>/dev/null)" = "$damaged" ] || fail "the damaged save was not kept aside"
grep -q '^\[message box\] Saved game damaged: Your saved game in the folder' "$work/stderr" &&
    grep -q 'The game does not save at this point: your saved game stays as it is until the game saves again' \
        "$work/stderr" || fail "the box does not say that the save waits:"
grep -q 'saved again from now on' "$work/stderr" && fail "the box says that the progress is saved:"
run '[once] [forbid_saving] [select_player 2] [allow_saving] [save_game] [shutdown] [endo]'
[ "$(od -An -c -v "$save" | tr -d ' \n')" = '002\0\0\0\a\0got_cup\a\0got_key' ] ||
    fail "the save allowed did not write the names read: $(od -An -c -v "$save")"
[ "$(od -An -tx1 -v "$save.bad")" = "$damaged" ] && [ ! -e "$save.bad2" ] || fail "the damaged save was not kept once"

echo "every player was kept: the long name listed, the unreadable save untouched, the zero-filled list damaged," \
    "the unreadable list and options kept, the files written the owner's, the damaged save kept aside and its names" \
    "played on after Continue and a kill, each kept or failing file told in its own box, a damaged save left as it" \
    "is while saving is forbidden"
