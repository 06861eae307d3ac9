#!/usr/bin/env bash
# AuthorRoom.sh SCRIPTRUN SCENE_RENDER ROOM_FOLDER DATA_FOLDER: the room an author writes from the guide, played by
# the scene runner: finds, a hint, a comic with a question answered by a click, an inventory item used on the door,
# the fade into the second scene, the wiring board and the room's done mark, which the demo's hallway counts and
# its end screen reads. Then the mistakes an author makes, planted one at a time: both tools exit 1 and say
# "FILE, line N: message" on one line of the standard error stream.
set -u
scriptrun=$1
render=$2
room=$3
data=$4
fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- the room played: the cup brings the comic, "yes" answers it, the key goes from its slot onto the door, the
# overlay covers the scene, the second scene uncovers it and its board is lit (by the click on the one loose tile,
# or at once when the start left it in place).
cp -r "$room" "$work/room"
cd "$work/room" || exit 1
"$scriptrun" scenes/attic/ --updates 360 --post 2:key_is_clicked --click 20:330,400 --click 70:250,480 \
    --click 200:120,560 --click 210:650,300 --click 330:356,425 >"$work/out.txt" 2>"$work/err.txt"
status=$?
[ $status -eq 0 ] || { echo "room: exit $status, expected 0"; fail=1; }
[ -s "$work/err.txt" ] && { echo "room: errors:"; cat "$work/err.txt"; fail=1; }
expected=("play_scene comics/attic" "message key_picked" "message scene_comics/attic_done" "message scene_done"
          "message key_on_door" "message covered" "switch_to scenes/attic_2/")
at=0
for line in "${expected[@]}"; do
    found=$(tail -n +$((at + 1)) "$work/out.txt" | grep -nxF -m1 "$line" | cut -d: -f1)
    if [ -z "$found" ]; then echo "room: no '$line' after line $at of the transcript"; fail=1; continue; fi
    at=$((at + found))
done
for line in "message uncovered" "message mg_electrics_done" "save attic_done"; do
    tail -n +$((at + 1)) "$work/out.txt" | grep -qxF "$line" || { echo "room: no '$line' in the second scene"; fail=1; }
done
grep -qx "message hint_wait_time_out" "$work/out.txt" || { echo "room: the hint's timer never ran out"; fail=1; }
grep -qx "note hinted" "$work/out.txt" || { echo "room: the hint never showed"; fail=1; }
"$render" scenes/attic/ --updates 5 "$work/attic.png" || { echo "room: scene_render failed"; fail=1; }
"$scriptrun" comics/attic.ucd --updates 200 --click 40:250,480 >/dev/null 2>"$work/err.txt" ||
    { echo "room: the comic alone failed:"; cat "$work/err.txt"; fail=1; }
rm -f "$work/comic.png"
"$render" comics/attic.ucd --updates 200 "$work/comic.png" 2>"$work/err.txt" && [ ! -s "$work/err.txt" ] &&
    [ -s "$work/comic.png" ] || { echo "room: scene_render of the comic alone failed:"; cat "$work/err.txt"; fail=1; }

# --- a JPEG 2000 picture in the scene: both tools read it as the game does, and the frame shows it as it shows the
# same picture made a PNG.
cp scenes/attic/init.scr "$work/init.scr"
for kind in png j2k; do
    cp "$work/init.scr" scenes/attic/init.scr
    printf '[load plaque.%s as plaque] [tport plaque 60 40]\n' $kind >>scenes/attic/init.scr
    "$scriptrun" scenes/attic/ --updates 2 >/dev/null 2>"$work/err.txt" && [ ! -s "$work/err.txt" ] ||
        { echo "room: scriptrun with plaque.$kind:"; cat "$work/err.txt"; fail=1; }
    "$render" scenes/attic/ --updates 2 "$work/plaque_$kind.png" 2>"$work/err.txt" && [ ! -s "$work/err.txt" ] ||
        { echo "room: scene_render with plaque.$kind:"; cat "$work/err.txt"; fail=1; }
done
cmp -s "$work/plaque_png.png" "$work/plaque_j2k.png" || { echo "room: the .j2k plaque is not drawn as the .png one"; fail=1; }
cp "$work/init.scr" scenes/attic/init.scr

# --- planted mistakes, each at the end of the room's game script
cp scenes/attic/game.scr "$work/game.scr"
printf 'A broken include.\n[hdie key]\n' >scenes/attic/broken.scr
line=$(($(wc -l <"$work/game.scr") + 1))
# both WHAT SCENE UPDATES WANT [OPTION...]: each tool runs the scene (or comic) for that many updates with the options,
# exits 1 and says WANT; with WANT empty, exits 0 and says nothing.
both() {
    local what=$1 scene=$2 updates=$3 want=$4 err status expected=1
    shift 4
    [ -z "$want" ] && expected=0
    err=$("$scriptrun" "$scene" --updates "$updates" "$@" 2>&1 >/dev/null)
    status=$?
    [ $status -eq $expected ] && [ "$err" = "$want" ] ||
        { printf 'scriptrun, %s: exit %s and\n%s\nexpected exit %s and\n%s\n' "$what" $status "$err" $expected "$want"; fail=1; }
    err=$("$render" "$scene" --updates "$updates" "$@" "$work/planted.png" 2>&1 >/dev/null)
    status=$?
    [ $status -eq $expected ] && [ "$err" = "$want" ] ||
        { printf 'scene_render, %s: exit %s and\n%s\nexpected exit %s and\n%s\n' "$what" $status "$err" $expected "$want"; fail=1; }
}
check() {
    local what=$1 statement=$2 want=$3
    cp "$work/game.scr" scenes/attic/game.scr
    printf '%s\n' "$statement" >>scenes/attic/game.scr
    both "$what" scenes/attic/ 1 "$want"
}
check typo '[hdie cup]' "scenes/attic/game.scr, line $line: No such operator\"hdie\""
check "missing picture" '[load nothing.png as nada]' \
    "scenes/attic/game.scr, line $line: Image scenes/attic/nothing.png not found."
check "open if" '[if key_is_clicked]' "scenes/attic/game.scr, line $line: 'if ... endif' mismatch. Need more 'endif's"
check "stray endif" '[endif]' "scenes/attic/game.scr, line $line: 'if ... endif' mismatch. Need more 'if's"
check "word count" '[save a b c d]' "scenes/attic/game.scr, line $line: Too much arguments for a mere 'save'"
check "error in an include" '#include "broken.scr"' "scenes/attic/broken.scr, line 2: No such operator\"hdie\""
check "extra words" '[move cup 10 20 30 40 50 60 70]' \
    "scenes/attic/game.scr, line $line: Warning: 'move' ignores the words from '50' on: [move cup 10 20 30 40 50 60 70]"
check "unused value" '[write $s "a" 1 2]' \
    "scenes/attic/game.scr, line $line: Warning: 'write' ignores the word '1': [write \$s a 1 2]"
check "operand missing" '[let {y = 1 +}]' \
    "scenes/attic/game.scr, line $line: {y = 1 +}: an operator lacks an operand, and the evaluator takes 0 for it"
check "stray operator" '[set_timer t {2 +* 3}]' \
    "scenes/attic/game.scr, line $line: {2 +* 3}: '+*' is no variable, timer, counter, property, list or macro"
check "missing scene" '[switch_to scenes/nowhere/]' \
    "scenes/attic/game.scr, line $line: Quest was not loaded. Check paths: scenes/nowhere/"
check "missing comic" '[play_scene comics/nowhere]' \
    "scenes/attic/game.scr, line $line: There's no such dialog: comics/nowhere"
check "open parenthesis" '[let {x = (1 + 2}]' \
    "scenes/attic/game.scr, line $line: {x = (1 + 2}: a ')' is missing: a '(' is never closed"
# The attic is the game's entry scene (properties/config.xml): no scene lies under it to go back to.
check "switch_back in the entry scene" '[once] [switch_back] [endo]' \
    "scenes/attic/game.scr, line $line: Page quest can't call 'switch_back'"
# After a switch_to in the same pass the entry scene has a scene to return from: the game goes back to it and ends
# the pass there, and stays.
cp "$work/game.scr" scenes/attic/game.scr
printf '%s\n' '[once] [switch_to scenes/attic_2/] [switch_back] [hdie cup] [endo] [post in_attic]' >>scenes/attic/game.scr
out=$("$scriptrun" scenes/attic/ --updates 2 2>"$work/err.txt")
status=$?
[ $status -eq 0 ] && [ ! -s "$work/err.txt" ] && grep -qxF 'switch_back' <<<"$out" &&
    [ "$(sed -n '/^update 2$/,$p' <<<"$out" | grep -c -xF 'message in_attic')" -eq 1 ] ||
    { printf 'scriptrun, switch_back after switch_to: exit %s and\n' $status; cat "$work/err.txt" - <<<"$out"; fail=1; }
"$render" scenes/attic/ --updates 2 "$work/planted.png" 2>"$work/err.txt" && [ ! -s "$work/err.txt" ] ||
    { echo "scene_render, switch_back after switch_to:"; cat "$work/err.txt"; fail=1; }
# The scene that switch_to opened and the same pass's switch_back returned from is opened all the same: its init.scr
# runs, with its error and its save, and the game goes on in the scene below it: the attic, from the attic itself
# and from its second scene, which goes, the run opening the attic, the game's first scene, as the game did at its
# start.
mkdir -p scenes/attic_3
printf '[save attic_3_opened]\n[hdie cup]\n' >scenes/attic_3/init.scr
: >scenes/attic_3/game.scr
cp scenes/attic_2/game.scr "$work/game_2.scr"
for scene in attic attic_2; do
    cp "$work/game.scr" scenes/attic/game.scr
    printf '%s\n' "[once] [switch_to scenes/attic_3/] [switch_back] [endo] [post in_$scene]" >>scenes/$scene/game.scr
    [ $scene = attic ] || printf '%s\n' '[post in_attic]' >>scenes/attic/game.scr
    both "switch_to and switch_back in one pass from $scene" scenes/$scene/ 2 \
        'scenes/attic_3/init.scr, line 2: No such operator"hdie"'
    out=$("$scriptrun" scenes/$scene/ --updates 2 2>/dev/null)
    [ "$(sed -n '/^update 1$/,/^update 2$/p' <<<"$out" | grep -c -xF 'save attic_3_opened')" -eq 1 ] &&
        [ "$(sed -n '/^update 2$/,$p' <<<"$out" | grep -c -xF "message in_attic")" -eq 1 ] &&
        [ "$(sed -n '/^update 2$/,$p' <<<"$out" | grep -c -xF "message in_attic_2")" -eq 0 ] ||
        { printf 'scriptrun, switch_to and switch_back in one pass from %s:\n%s\n' $scene "$out"; fail=1; }
    cp "$work/game_2.scr" scenes/attic_2/game.scr
done
# A die started and thrown in the init.scr of a scene opened and left in one pass stays that scene's, which the game
# keeps hidden: no throw and no roll reach the attic, where a throw's name would run a misspelt command.
mkdir -p images/3d
cp "$data"/images/3d/* images/3d/
printf '[start_mg_3d] [throw_mg_3d 400 300]\n' >scenes/attic_3/init.scr
cp "$work/game.scr" scenes/attic/game.scr
printf '%s\n' '[once] [switch_to scenes/attic_3/] [switch_back] [endo] [if mg_3d_thrown] [hdie cup] [endif]' \
    >>scenes/attic/game.scr
both "die thrown in a scene opened and left in one pass" scenes/attic/ 20 ""
# The entry scene stays below a scene its switch_to opens, and a die it threw waits there for it: the scene above,
# which never touches the die, sees no throw and no roll, before its switch_back or after.
: >scenes/attic_3/init.scr
printf '%s\n' '[if mg_3d_thrown or mg_3d_floor_hit] [hdie cup] [endif]' '[once] [switch_back] [endo]' \
    >scenes/attic_3/game.scr
cp "$work/game.scr" scenes/attic/game.scr
printf '%s\n' '[once] [start_mg_3d] [throw_mg_3d 400 300] [endo]' \
    '[if mg_3d_thrown] [once] [switch_to scenes/attic_3/] [endo] [endif]' >>scenes/attic/game.scr
both "die thrown and left by switch_to on its first pass in the air" scenes/attic/ 20 ""
cp "$work/game.scr" scenes/attic/game.scr
rm -r scenes/attic_3
# Particle files: one that is no XML, one with an attribute's quote left open, one whose sprite is misspelt (the
# default sprite, which every emitter loads first, is there), one whose mask and sprite lie outside the game's
# folder, and one whose sprite is too large for the image loader.
mkdir -p data/particles effects
cp "$data/data/particles/gfx_spot_01.png" data/particles/
printf 'crumbs, not XML\n' >effects/crumbs.xml
emitter='<GeneralSettings name="crumbs"/><VisualParams spriteName="data/particles/gfx_spt_01.png"/><MovingAandDynamic/><GravityAndPhisic/>'
printf '<Effect><ParticleEmitter>%s</ParticleEmitter></Effect>\n' "$emitter" >effects/misspelt.xml
printf '<Effect><ParticleEmitter>%s</ParticleEmitter></Effect>\n' "${emitter/name=\"crumbs\"/name=\"crumbs}" >effects/quote.xml
printf '<Effect><ParticleEmitter>%s</ParticleEmitter></Effect>\n' \
    "${emitter/spriteName=\"data\/particles\/gfx_spt_01.png\"/respMaskName=\"/proc/self/pagemap\" spriteName=\"../../../../../../etc/passwd\"}" \
    >effects/outside.xml
printf '<Effect><ParticleEmitter>%s</ParticleEmitter></Effect>\n' "${emitter/gfx_spt_01.png/huge.gif}" >effects/huge.xml
printf 'GIF89a\x20\x4e\x20\x4e\x80\x00\x00' >data/particles/huge.gif
for file in crumbs quote; do
    reason="Error document empty."
    [ $file = quote ] && reason="Error reading Attributes."
    check "particle file $file" "[add_ps cup effects/$file.xml center]" \
        "scenes/attic/game.scr, line $line: Warning: 'add_ps' did not read the particle effect \"effects/$file.xml\", and 'cup' has no particles: $reason"
done
check "particle sprite" '[add_ps cup effects/misspelt.xml center]' \
    "scenes/attic/game.scr, line $line: No such PS image: data/particles/gfx_spt_01.png"
# Files that read but leave out what the author wrote: an emitter with a section spelt otherwise, a collision list
# spelt otherwise, a floor line without its size.
sprite='<GeneralSettings name="drip"/><VisualParams spriteName="data/particles/gfx_spot_01.png"/>'
printf '<Effect>\n<ParticleEmitter>%s<MovingAndDynamic/><GravityAndPhisic/></ParticleEmitter>\n</Effect>\n' "$sprite" \
    >effects/moving.xml
floor='<line size="2"><point x="-100" y="50"/><point x="100" y="50"/></line>'
printf '<Effect><ParticleEmitter>%s<MovingAandDynamic/><GravityAndPhisic>\n<collisionlist size="1">%s</collisionlist>\n</GravityAndPhisic></ParticleEmitter></Effect>\n' \
    "$sprite" "$floor" >effects/list.xml
printf '<Effect><ParticleEmitter>%s<MovingAandDynamic/><GravityAndPhisic>\n<collisionList size="1">\n%s\n</collisionList></GravityAndPhisic></ParticleEmitter></Effect>\n' \
    "$sprite" "${floor/ size=\"2\"/}" >effects/floor.xml
check "particle section spelt otherwise" '[add_ps cup effects/moving.xml center]' \
    "scenes/attic/game.scr, line $line: Warning: 'add_ps' read 0 emitters from the particle effect \"effects/moving.xml\", and 'cup' shows no particles: the <ParticleEmitter> on line 2 was not read, as it lacks <MovingAandDynamic>"
check "collision list spelt otherwise" '[add_ps cup effects/list.xml center]' \
    "scenes/attic/game.scr, line $line: Warning: 'add_ps' read the particle effect \"effects/list.xml\", but <collisionlist> on line 2 was not read, as collision lines go in the first <collisionList>"
check "floor without its size" '[add_ps cup effects/floor.xml center]' \
    "scenes/attic/game.scr, line $line: Warning: 'add_ps' read the particle effect \"effects/floor.xml\", but the line <line> on line 3 was not read, as it has no size"
check "particle mask and sprite outside" '[add_ps cup effects/outside.xml center]' \
    "scenes/attic/game.scr, line $line: File name '/proc/self/pagemap' must stay inside the game's folder
scenes/attic/game.scr, line $line: File name '../../../../../../etc/passwd' must stay inside the game's folder"
check "particle sprite too large" '[add_ps cup effects/huge.xml center]' \
    "scenes/attic/game.scr, line $line: Image data/particles/huge.gif is too large (data/particles/huge.gif is 20000 x 20000 pixels)."
printf '<Effect><ParticleEmitter>%s<MovingAandDynamic/><GravityAndPhisic gravityForse="40"/></ParticleEmitter></Effect>\n' \
    "$sprite" >effects/forse.xml
check "particle attribute misspelt" '[add_ps cup effects/forse.xml center]' \
    "scenes/attic/game.scr, line $line: Warning: 'add_ps' read the particle effect \"effects/forse.xml\", but the attribute gravityForse of <GravityAndPhisic> on line 1 was not read, as GravityAndPhisic has no such setting"
# The till takes any number and a key numbered 0 without a word; the tools say what comes of them.
check "till's anims out of range" '[set_mg_cashr_anims -200 50 100 50 0.95]' \
    "scenes/attic/game.scr, line $line: Warning: 'set_mg_cashr_anims': the start anim must be above 0; found '-200', and the first tab never rises nor a key lights"
check "till's key numbered 0" \
    '[load key.png as MG_but0] [load key.png as MG_but1] [load key.png as MG_butlit1] [load key.png as MG_tab1] [load key.png as MG_ico1] [start_mg_cashr]' \
    "scenes/attic/game.scr, line $line: Warning: 'start_mg_cashr': the keys count from MG_but1, so MG_but0 is no key of the till and a press of it is never right"
# The flashlight's objects and the till's keys end at the first number missing, and count from 1: an object or key
# past the gap, or numbered 0, is drawn but never found, never a key. The game goes on without a word.
lights='[load key.png as MG_BG_dark] [load key.png as MG_BG_light] [load key.png as MG_flashlight] [load key.png as MG_flashlightover]'
check "flashlight objects with a gap" \
    "$lights [load key.png as MG_obj_1] [load key.png as MG_obj_3] [load key.png as MG_obj_4] [start_mg_flashlight]" \
    "scenes/attic/game.scr, line $line: Warning: 'start_mg_flashlight': the objects end before the first number missing, MG_obj_2, so MG_obj_3 is no object of the game and it is never found: the game is won with the objects before it"
check "flashlight objects from 0" \
    "$lights [load key.png as MG_obj_0] [load key.png as MG_obj_2] [load key.png as MG_obj_3] [start_mg_flashlight]" \
    "scenes/attic/game.scr, line $line: Warning: 'start_mg_flashlight': the objects count from MG_obj_1, so MG_obj_0 is no object of the game and it is never found
scenes/attic/game.scr, line $line: Warning: 'start_mg_flashlight': the objects end before the first number missing, MG_obj_1, so MG_obj_2 is no object of the game and it is never found: the game has no object to find and is never won"
check "till's keys with a gap" \
    '[load key.png as MG_but1] [load key.png as MG_butlit1] [load key.png as MG_tab1] [load key.png as MG_ico1] [load key.png as MG_but3] [load key.png as MG_but4] [start_mg_cashr]' \
    "scenes/attic/game.scr, line $line: Warning: 'start_mg_cashr': the keys end before the first number missing, MG_but2, so MG_but3 is no key of the till and a press of it is never right"
# A value too few for a write's marks: the string shows "Found  of 3".
check "value missing" '[write $count "Found # of 3"]' \
    "scenes/attic/game.scr, line $line: Warning: 'write' has 0 values for 1 '#', and a '#' without its value writes nothing: [write \$count Found # of 3]"
# The ambient file's faults box with the script's name alone: the line names the statement that read the file.
mkdir -p environmental sounds
cp "$data/sounds/bird.wav" sounds/
printf '[sounds\\bird]\nvolum=0.5\n' >environmental/planted.ini
check "ambient key misspelt" '[play_ambient_ini planted]' \
    "scenes/attic/game.scr, line $line: Warning. Unknown key 'volum' in [sounds\\bird] in 'environmental\\planted.ini'."
check "ambient file missing" '[play_ambient_ini nowhere]' \
    "scenes/attic/game.scr, line $line: Ambient loading problem - no such file: environmental\\nowhere.ini"
# The way back from the options screen to a folder misspelt: the game tells it only when the way is taken. The tools
# tell it once it has stood for ten updates; a folder on its way to the right one for fewer is a step, not a fault.
cp "$work/game.scr" scenes/attic/game.scr
printf '%s\n' '[$gm_here scenes/atic/] [if gm_options_done] [switch_to $gm_here] [endif]' >>scenes/attic/game.scr
both "scene folder of a string misspelt" scenes/attic/ 10 \
    "scenes/attic/game.scr, line $line: Warning: \$gm_here names scenes/atic/, which holds no scene (no game.scr), at the end of updates 1 to 10, and [switch_to \$gm_here] at scenes/attic/game.scr, line $line goes there"
cp "$work/game.scr" scenes/attic/game.scr
printf '%s\n' '[once] [make_counter k] [$gm_here scenes/] [endo] [if {k == 8}] [$gm_here scenes/att] [endif]' \
    '[if {k == 9}] [$gm_here scenes/attic/] [endif] [set_counter k {k + 1}] [if gm_options_done] [switch_to $gm_here] [endif]' \
    >>scenes/attic/game.scr
both "scene folder of a string built over ten updates" scenes/attic/ 20 ""
# The flashlight started in init.scr, before the scene's update has placed its objects: it copies them at the corner
# and never finds one. The game goes on without a word.
cp scenes/attic/init.scr "$work/init.scr"
printf '%s\n' "$lights [load key.png as MG_obj_1] [tport MG_obj_1 300 200] [hide MG_obj_1] [start_mg_flashlight]" \
    >>scenes/attic/init.scr
cp "$work/game.scr" scenes/attic/game.scr
both "flashlight started in init.scr" scenes/attic/ 2 \
    "scenes/attic/init.scr, line $(wc -l <scenes/attic/init.scr): Warning: 'start_mg_flashlight' runs before the scene's update has placed MG_obj_1: the game copies it at the screen's top-left corner, and no click ever finds it where it stands: start the game once the scene is ready"
# An object moved in the pass that starts the game (a random hiding place, say) keeps the box of its old place until
# the next update: the game copies it there, and no click finds it there or where it stands. Moved and started in
# one pass, before the start or after it, or stopped, moved and started again; moved a pass before the start, it is
# found. One still on its way leaves its copy behind as it goes: 1 px an update without a time, or a slide begun a
# pass before the start.
cp "$work/init.scr" scenes/attic/init.scr
printf '%s\n' "$lights [load key.png as MG_obj_1] [tport MG_obj_1 300 200] [hide MG_obj_1]" >>scenes/attic/init.scr
# The warning names the statement that moved the object, and how many of the copy's pixels a click still finds: an
# object whose box still covers half of them or more (one that sways, one moved by a few pixels) is found where the
# player sees it, and is not warned of.
moved="Warning: 'start_mg_flashlight' runs before the scene's update has moved the box of MG_obj_1 to where %s at scenes/attic/game.scr, line $line put it: the game copies it at 300, 200, its old place, and no click ever finds it there or at 300, 300: start the game in a later pass than the move"
moves="Warning: MG_obj_1 moves while the flashlight game runs, by %s at scenes/attic/game.scr, line $line: 'start_mg_flashlight' copied it at %s, its box is at %s now, and a click finds it on only %s of its %s pixels, where that box still covers the copy: start the game once it has come to rest, and move it no more"
while IFS='|' read -r what statement mover copied now found reach; do
    cp "$work/game.scr" scenes/attic/game.scr
    printf '%s\n' "$statement" >>scenes/attic/game.scr
    want=""
    [ "$copied" = moved ] && want="scenes/attic/game.scr, line $line: $(printf "$moved" "$mover")"
    [ -n "$now" ] && want="scenes/attic/game.scr, line $line: $(printf "$moves" "$mover" "$copied" "$now" "$found" "$reach")"
    both "flashlight object $what" scenes/attic/ 30 "$want" --post 3:again
done <<'ROWS'
moved as the game starts|[if scene_is_ready] [tport MG_obj_1 300 300] [start_mg_flashlight] [endif]|[tport MG_obj_1 300 300]|moved
moved as the game starts again|[if scene_is_ready] [start_mg_flashlight] [endif] [if again] [stop_mg_flashlight] [tport MG_obj_1 300 300] [start_mg_flashlight] [endif]|[tport MG_obj_1 300 300]|moved
moved a pass before the start|[once] [tport MG_obj_1 300 300] [endo] [if scene_is_ready] [start_mg_flashlight] [endif]
move with a time as the game starts|[if scene_is_ready] [move MG_obj_1 300 300 1] [start_mg_flashlight] [endif]|[move MG_obj_1 300 300 1]|moved
move by as the game starts|[if scene_is_ready] [move MG_obj_1 by 0 100 1] [start_mg_flashlight] [endif]|[move MG_obj_1 by 0 100 1]|moved
tport after the start|[if scene_is_ready] [start_mg_flashlight] [tport MG_obj_1 300 300] [endif]|[tport MG_obj_1 300 300]|moved
move after the start|[if scene_is_ready] [start_mg_flashlight] [move MG_obj_1 300 300 1] [endif]|[move MG_obj_1 300 300 1]|moved
move without a time as the game starts|[if scene_is_ready] [move MG_obj_1 300 300] [start_mg_flashlight] [endif]|[move MG_obj_1 300 300]|300, 200|300, 211|162|403
slide under way at the start|[once] [move MG_obj_1 300 300 50] [endo] [if scene_is_ready] [start_mg_flashlight] [endif]|[move MG_obj_1 300 300 50]|300, 202|300, 214|122|403
tport by a few pixels as the game starts|[if scene_is_ready] [tport MG_obj_1 304 206] [start_mg_flashlight] [endif]
swaying from a timer after the start|[if scene_is_ready] [start_mg_flashlight] [set_timer sway 5] [endif] [if sway_time_out] [oscillate MG_obj_1 30 3] [endif]
ROWS
cp "$work/init.scr" scenes/attic/init.scr
# A sprite that is there but damaged stands as an image of no size: the effect takes it without a word.
printf 'GIF89a' >data/particles/torn.gif
printf '<Effect><ParticleEmitter>%s</ParticleEmitter></Effect>\n' "${emitter/gfx_spt_01.png/torn.gif}" >effects/torn.xml
cp "$work/game.scr" scenes/attic/game.scr
printf '%s\n' '[add_ps cup effects/torn.xml center]' >>scenes/attic/game.scr
err=$("$scriptrun" scenes/attic/ --updates 1 2>&1 >/dev/null) && [ -z "$err" ] ||
    { printf 'scriptrun, particle sprite damaged: expected exit 0 and no word, got\n%s\n' "$err"; fail=1; }
cp "$work/game.scr" scenes/attic/game.scr
printf 'Hello.[wiat 300]\n' >comics/planted.ucd
both comic comics/planted.ucd 50 "comics/planted.ucd, line 1: Unknown command [wiat 300]"
# The attic's comic with an answer misspelt and a jump to a label misspelt: neither branch can ever play, and both
# tools say so as the comic starts, before any click.
sed -e 's/\[if no\]/[if on]/' -e 's/\[out ann\]$/[goto Bye][Bey][out ann]/' comics/attic.ucd >comics/planted.ucd
both "comic branches" comics/planted.ucd 1 "comics/planted.ucd, line 4: [if on]: no button gives the answer 'on', so its text never plays
comics/planted.ucd, line 4: [goto Bye]: the text holds no [Bye to jump to"
# The "yes" branch without its [endif]: "no" would skip its own text too. A "skip" button ends the comic instead of
# answering.
sed -e 's/freezes.\[wait 300\]\[endif\]/freezes.[wait 300]/' comics/attic.ucd >comics/planted.ucd
both "comic branch without its endif" comics/planted.ucd 1 "comics/planted.ucd, line 4: [if yes]: no [endif] ends it before [if no] on line 4, so another answer skips that text too, up to the next [endif]"
sed -e 's/470 no\]/470 skip]/' -e 's/\[if no\]/[if skip]/' comics/attic.ucd >comics/planted.ucd
both "comic skip button" comics/planted.ucd 1 "comics/planted.ucd, line 4: [if skip]: the button labelled 'skip' ends the comic instead of answering, so its text never plays"

# --- the room's door in the demo's hallway, added as its README says: the hallway counts nine rooms, one of them
# done, and the room's three finds, two of them found; the end screen reads them all.
cp -r "$data" "$work/data"
cd "$work/data" || exit 1
sed -n '/^    The attic.s hatch/,/^    \[once let {hall_things/p' scenes/hub/README.md | sed 's/^    //' >scenes/hub/doors/attic.scr
[ "$(wc -l <scenes/hub/doors/attic.scr)" -eq 7 ] || { echo "hallway: the README's door file for a further room is not 7 lines"; fail=1; }
first=$(grep -n -m1 '^A further room: its include line goes here.$' scenes/hub/game.scr | cut -d: -f1)
sed -i "${first}s|.*|#include \"doors/attic.scr\"|" scenes/hub/game.scr
mkdir -p scenes/attic && printf '[back bk.png]\n' >scenes/attic/init.scr && : >scenes/attic/game.scr
out=$("$scriptrun" scenes/hub/ --updates 2 --post 1:attic_done --post 1:got_lamp --post 1:got_spoon \
    --post 2:front_door_is_clicked 2>"$work/err.txt")
status=$?
[ $status -eq 0 ] && [ ! -s "$work/err.txt" ] || { echo "hallway: exit $status"; cat "$work/err.txt"; fail=1; }
for line in "save hall_rooms_9" "save hall_done_1" "save hall_things_3" "save hall_found_2" "switch_to scenes/ending/" \
            "counter rooms 1" "counter all_rooms 9" "counter finds 2" "counter things 9"; do
    grep -qxF "$line" <<<"$out" || { echo "hallway: no '$line' in the transcript"; fail=1; }
done

# --- the room's Continue line in the main menu, with the number the cellar has taken already: both tools warn at the
# menu's line, and Continue would open the attic only.
taken=$(grep -n 'place_13\]' scenes/menu/game.scr | cut -d: -f1)
sed -i "${taken}a [if b_continue_is_clicked and place_13] [switch_to scenes/attic/] [endif]" scenes/menu/game.scr
both "Continue number taken" scenes/menu/ 1 "scenes/menu/game.scr, line $((taken + 1)): Warning: [if b_continue_is_clicked and place_13] leads to scenes/cellar/ at scenes/menu/game.scr, line $taken, and to scenes/attic/ here: the game goes on in the last"
# --- a room's way back from the options screen written in its init.scr: the game menu's include empties it as game.scr
# starts, and the board the options screen stopped would stay stopped.
room=scenes/workshop
here=$(grep -n '^\[once\] \[\$gm_here scenes/workshop/\] \[endo\]$' $room/game.scr | cut -d: -f1)
sed -i "${here}d" $room/game.scr
printf '[$gm_here scenes/workshop/]\n' >>$room/init.scr
emptied=$(grep -n '^\[\$gm_here ""\]$' $room/gamemenu/menu.scr | cut -d: -f1)
back=$(grep -n 'switch_to \$gm_here' $room/gamemenu/menu.scr | cut -d: -f1)
# emptied PLACE HOW FOLDER: the warning of a way back that the menu's first pass emptied and no statement wrote again
# while the board (started as the scene is ready, in update 2) ran through update 11.
emptied() {
    printf '%s: Warning: $gm_here %s is emptied after it by [$gm_here ""] at %s/gamemenu/menu.scr, line %s, and is still empty at the end of updates 2 to 11 while '"'start_mg_electrics'"' has its game running: on the way back from Options [switch_to $gm_here] at %s/gamemenu/menu.scr, line %s does not go to %s, and the game stays stopped: write it again in a statement that runs after that one' \
        "$1" "$2" $room $emptied $room $back "$3"
}
both "\$gm_here in init.scr" $room/ 12 "$(emptied "$room/init.scr, line $(wc -l <$room/init.scr)" "written as the scene opens" scenes/workshop/)"
# --- the same way back written above the game menu's include: the menu's first pass empties it right after.
cp "$data/scenes/workshop/init.scr" "$data/scenes/workshop/game.scr" $room/
sed -i "${here}d" $room/game.scr
include=$(grep -n '^#include "gamemenu/menu.scr"$' $room/game.scr | cut -d: -f1)
sed -i "${include}i [once] [\$gm_here scenes/workshop/] [endo]" $room/game.scr
both "\$gm_here above the game menu's include" $room/ 12 "$(emptied "$room/game.scr, line $include" "written here" scenes/workshop/)"
# --- the same in each way a string is written: with write, with a text that takes a value, as the one-shot statement,
# delayed to the first update, above the include or in init.scr. Below the include, a folder with no scene however
# written, and the player's name, which names none; written in every pass above the include, the folder is back
# from the second pass on.
while IFS='|' read -r file statement folder; do
    cp "$data/scenes/workshop/init.scr" "$data/scenes/workshop/game.scr" $room/
    sed -i "${here}d" $room/game.scr
    case $file in
    init.scr)
        printf '%s\n' "$statement" >>$room/init.scr
        how="written as the scene opens"
        [ "${statement#\[delay}" != "$statement" ] && how="written here by a delayed statement"
        want=$(emptied "$room/init.scr, line $(wc -l <$room/init.scr)" "$how" $folder) ;;
    game.scr)
        sed -i "${include}i $statement" $room/game.scr
        want=$(emptied "$room/game.scr, line $include" "written here" $folder) ;;
    below)
        sed -i "${here}i $statement" $room/game.scr
        want="$room/game.scr, line $here: Warning: \$gm_here names $folder, which holds no scene (no game.scr), at the end of updates 1 to 10, and [switch_to \$gm_here] at $room/gamemenu/menu.scr, line $back goes there" ;;
    every)
        sed -i "${include}i $statement" $room/game.scr
        want="" ;;
    esac
    both "$statement in $file" $room/ 12 "$want"
done <<'ROWS'
game.scr|[once] [write $gm_here "scenes/workshop/"] [endo]|scenes/workshop/
game.scr|[once $gm_here scenes/workshop/]|scenes/workshop/
init.scr|[write $gm_here "scenes/workshop/"]|scenes/workshop/
init.scr|[once $gm_here scenes/workshop/]|scenes/workshop/
game.scr|[once] [$way scenes/workshop/] [write $gm_here "$" $way] [endo]|scenes/workshop/
game.scr|[once] [write $gm_here "scenes/#/" 34] [endo]|scenes/34/
init.scr|[$way scenes/workshop/] [write $gm_here "$" $way]|scenes/workshop/
init.scr|[write $gm_here "scenes/#/" 34]|scenes/34/
init.scr|[delay 1 $gm_here scenes/workshop/]|scenes/workshop/
below|[once] [write $gm_here "scenes/#/" 34] [endo]|scenes/34/
below|[once] [get_player $gm_here] [endo]|Player/
every|[$gm_here scenes/workshop/]|
ROWS
# --- the line written both above the include and below it: the way back is taken, and neither tool says a word.
cp "$data/scenes/workshop/init.scr" "$data/scenes/workshop/game.scr" $room/
sed -i "${include}i [once] [\$gm_here scenes/workshop/] [endo]" $room/game.scr
trip=(--post 5:gm_options_is_clicked --post 8:switched_back)
both "\$gm_here above and below the game menu's include" $room/ 12 "" "${trip[@]}"
"$scriptrun" $room/ --updates 12 "${trip[@]}" 2>/dev/null | sed -n '/^update 8$/,/^update 9$/p' |
    grep -qxF "switch_to $room/" || { echo "scriptrun, \$gm_here above and below the include: no way back"; fail=1; }
# --- ways back that are right by the time a player could open the menu and press Options: built over a few passes
# below the include, or emptied by the menu's first pass and written again as the board starts (a timer's half
# second later, or a delay's update later). Both tools are silent, and the trip to Options comes back to the room.
# Each row starts the board itself, in place of the room's own line.
while IFS='|' read -r what init above below; do
    cp "$data/scenes/workshop/init.scr" "$data/scenes/workshop/game.scr" $room/
    [ -n "$init" ] && printf '%s\n' "$init" >>$room/init.scr
    sed -i -e "${here}s|.*|$below|" -e '/^\[if scene_is_ready\] \[start_mg_electrics\] \[endif\]$/d' $room/game.scr
    [ -n "$above" ] && sed -i "${include}i $above" $room/game.scr
    trip=(--updates 80 --post 70:gm_options_is_clicked --post 73:switched_back)
    out=$("$scriptrun" $room/ "${trip[@]}" 2>"$work/err.txt")
    status=$?
    [ $status -eq 0 ] && [ ! -s "$work/err.txt" ] &&
        sed -n '/^update 73$/,/^update 74$/p' <<<"$out" | grep -qxF "switch_to $room/" ||
        { printf 'scriptrun, $gm_here %s: exit %s, no way back or\n' "$what" $status; cat "$work/err.txt"; fail=1; }
    "$render" $room/ "${trip[@]}" "$work/planted.png" 2>"$work/err.txt" && [ ! -s "$work/err.txt" ] ||
        { printf 'scene_render, $gm_here %s:\n' "$what"; cat "$work/err.txt"; fail=1; }
done <<'ROWS'
built over two passes below the include|||[once] [$part scenes/] [$gm_here scenes/] [endo] [if scene_is_ready] [write $gm_here "$workshop/" $part] [start_mg_electrics] [endif]
built over three passes below the include|||[once] [make_counter k] [$gm_here scenes/] [endo] [if {k == 1}] [$gm_here scenes/work] [endif] [if {k == 2}] [$gm_here scenes/workshop/] [endif] [set_counter k {k + 1}] [if scene_is_ready] [start_mg_electrics] [endif]
written in init.scr and again as a timer starts the board|[$gm_here scenes/workshop/] [set_timer stage 50]||[if stage_time_out] [start_mg_electrics] [$gm_here scenes/workshop/] [endif]
written above the include and again by a delay as the board starts||[once] [$gm_here scenes/workshop/] [endo]|[if scene_is_ready] [start_mg_electrics] [delay 1 $gm_here scenes/workshop/] [endif]
ROWS
# --- a warning of the load's checks comes once, though the way back from the options screen loads the scene again.
cp "$data/scenes/workshop/game.scr" $room/
printf '%s\n' '[once] [$way scenes/nowhere/] [endo] [if gm_never] [switch_to $way] [endif]' >>$room/game.scr
both "a check's warning, the scene loaded again" $room/ 40 "$room/game.scr, line $(wc -l <$room/game.scr): Warning: \$way names scenes/nowhere/, which holds no scene (no game.scr), at the end of updates 1 to 10, and [switch_to \$way] at $room/game.scr, line $(wc -l <$room/game.scr) goes there" --post 15:gm_options_is_clicked --post 18:switched_back
exit $fail
