#!/usr/bin/env bash
# ScriptrunMenuHoldsDelays.sh SCRIPTRUN DATA_FOLDER: the sudoku stage of the demo game won, and the game menu opened
# before the scene's delayed move to the next stage is due. The scene stands still under the menu: no scene change
# while it is open, however long; shut again, the move comes when the rest of its delay has run.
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
exit $fail
