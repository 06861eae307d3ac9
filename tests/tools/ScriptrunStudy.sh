#!/usr/bin/env bash
# ScriptrunStudy.sh SCRIPTRUN DATA_FOLDER: the study scene of the demo game run as its README shows. The key clicked
# in update 2 flies into the inventory and arrives as "key_picked"; a correct scene reports no error and the run
# exits 0. A scene that raises a script error makes the run exit 1, the error on one line of the standard error
# stream.
set -u
tool=$1
data=$2
cd "$data" || exit 1
errfile=$(mktemp)
out=$("$tool" scenes/study/ --updates 200 --post 2:key_is_clicked 2>"$errfile")
status=$?
err=$(cat "$errfile"); rm -f "$errfile"
fail=0
[ $status -eq 0 ] || { echo "exit $status, expected 0"; fail=1; }
[ -z "$err" ] || { echo "errors reported:"; echo "$err"; fail=1; }
grep -qx "message key_picked" <<<"$out" || { echo "no 'message key_picked' in the transcript"; fail=1; }
[ "$(grep -c "^update " <<<"$out")" -eq 200 ] || { echo "not 200 updates"; fail=1; }

# The same scene with its game script broken, in a copy: the error names its file and line, and the run fails.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scenes"
cp -r scenes/study scenes/gamemenu "$work/scenes/"
printf '[if key_is_clicked]\n' >> "$work/scenes/study/game.scr"
line=$(wc -l < "$work/scenes/study/game.scr")
cp -r data sounds properties "$work/"
cd "$work" || exit 1
err=$("$tool" scenes/study/ --updates 1 2>&1 >/dev/null)
status=$?
[ $status -eq 1 ] || { echo "broken scene: exit $status, expected 1"; fail=1; }
expected="scenes/study/game.scr, line $line: 'if ... endif' mismatch. Need more 'endif's"
[ "$err" = "$expected" ] || { echo "broken scene: not the one line '$expected' but:"; echo "$err"; fail=1; }
exit $fail
