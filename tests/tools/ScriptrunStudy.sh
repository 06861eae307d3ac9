#!/usr/bin/env bash
# ScriptrunStudy.sh SCRIPTRUN DATA_FOLDER: the study scene of the demo game run as its README shows. The key clicked
# in update 2 flies into the inventory and arrives as "key_picked"; a correct scene reports no error and the run
# exits 0. A scene that raises a script error makes the run exit 1.
set -u
tool=$1
data=$2
cd "$data" || exit 1
out=$("$tool" scenes/study/ --updates 200 --post 2:key_is_clicked 2>&1)
status=$?
fail=0
[ $status -eq 0 ] || { echo "exit $status, expected 0"; fail=1; }
if grep -q "^error" <<<"$out"; then echo "errors reported:"; grep "^error" <<<"$out"; fail=1; fi
grep -qx "message key_picked" <<<"$out" || { echo "no 'message key_picked' in the transcript"; fail=1; }
[ "$(grep -c "^update " <<<"$out")" -eq 200 ] || { echo "not 200 updates"; fail=1; }

# The same scene with its game script broken, in a copy: the error names its file and line, and the run fails.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scenes"
cp -r scenes/study "$work/scenes/"
printf '[if key_is_clicked]\n' >> "$work/scenes/study/game.scr"
line=$(wc -l < "$work/scenes/study/game.scr")
cp -r data sounds properties "$work/"
cd "$work" || exit 1
out=$("$tool" scenes/study/ --updates 1 2>/dev/null)
status=$?
[ $status -eq 1 ] || { echo "broken scene: exit $status, expected 1"; fail=1; }
expected="error: 'if ... endif' mismatch. Need more 'endif's\\n\\nscenes/study/game.scr, line $line"
[ "$(grep -c "^error" <<<"$out")" -eq 1 ] && grep -qxF "$expected" <<<"$out" ||
  { echo "broken scene: not the one line '$expected' in:"; echo "$out"; fail=1; }
exit $fail
