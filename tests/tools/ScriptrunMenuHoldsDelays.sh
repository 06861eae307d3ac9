#!/usr/bin/env bash
# ScriptrunMenuHoldsDelays.sh SCRIPTRUN DATA_FOLDER: the sudoku stage of the demo game won, and the game menu opened
# before the scene's wait for the next stage has run out. The wait stands still under the menu: no scene change while
# it is open, however long; shut again, the move comes when the rest of the wait has run. And the waits within the
# demo's parts: the menu opened in the very update one runs out, the game still goes on once the menu is shut.
set -u
tool=$1
data=$2
cd "$data" || exit 1
fail=0
run() { "$tool" scenes/puzzles_3/ --post 5:SUDOKU_HAPPY_END_cpp --post 10:#27_pressed "$@" 2>&1; }
# The update at which the scene changed, empty when it did not.
switched() { awk '/^update /{u=$2} /^switch_to /{print u; exit}'; }

open=$(run --updates 600 | switched)
[ -z "$open" ] || { echo "the scene changed at update $open with the menu open"; fail=1; }

shut=$(run --updates 800 --post 400:#27_pressed | switched)
[ -n "$shut" ] || { echo "no scene change after the menu was shut"; fail=1; }
[ -z "$shut" ] || [ "$shut" -gt 400 ] || { echo "the scene changed at update $shut, before the menu was shut"; fail=1; }

# The menu opened in the very update the wait runs out (win at 5, a wait of 200): the stage still goes on, at once or
# once the menu is shut, never lost.
edge=$(run --updates 800 --post 205:#27_pressed --post 400:#27_pressed | switched)
[ -n "$edge" ] || { echo "the wait ran out as the menu opened and the stage never went on"; fail=1; }

# scene, what starts the wait, the update it runs out in, what shows in the transcript once the game has gone on.
while read -r scene start out shows; do
    [ "$start" = - ] && start=() || start=(--post "$start")
    "$tool" "scenes/$scene/" "${start[@]}" --post "$out:#27_pressed" --post "$((out + 100)):#27_pressed" \
        --updates $((out + 400)) 2>&1 | grep -qx "$shows" ||
        { echo "$scene: the wait that runs out at update $out was lost to the menu (no \"$shows\")"; fail=1; }
done <<'CASES'
playroom 5:mg_3d_roll_4 155 note wall_turn
desk 5:mg_scrabble_done 180 note on_keys
puzzles 5:PAIRS_BAD_PAIR_cpp 55 note REMOVE_HIGHLIGHTED_to_cpp
puzzles_2 - 300 note 03_REPEATING_SW_cpp
puzzles_2 440:again_is_clicked 470 counter rp 3
CASES
exit $fail
