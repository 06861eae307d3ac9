#!/usr/bin/env bash
# DemoScenes.sh SCRIPTRUN DATA_FOLDER GOLDEN_FOLDER: runs each scene of the demo game through the scene runner from
# the data folder (scene paths in the scripts are relative to it) and compares the transcripts with the golden ones.
# With VELL_UPDATE_GOLDEN set the transcripts are written instead.
set -u
tool=$1
data=$2
golden=$3
status=0
cd "$data"
for args in "scenes/study/ --updates 3 --post 2:key_is_clicked --post 3:key_on_door" \
            "scenes/garden/ --updates 3 --post 2:shell_is_clicked --post 2:coin_is_clicked" \
            "scenes/shed/ --updates 2 --post 2:lamp_is_clicked" \
            "scenes/menu/ --updates 3 --post 2:b_new_is_clicked" \
            "scenes/hub/ --updates 2 --post 2:front_door_is_clicked" \
            "scenes/ending/ --updates 2"; do
    name=$(echo "$args" | cut -d/ -f2)
    # shellcheck disable=SC2086
    actual=$("$tool" $args 2>&1; echo "exit $?")
    if [ -n "${VELL_UPDATE_GOLDEN:-}" ]; then
        printf '%s\n' "$actual" > "$golden/$name.txt"
    elif [ "$actual" != "$(cat "$golden/$name.txt")" ]; then
        printf -- '--- %s: got\n%s\n' "$name" "$actual"
        diff <(printf '%s\n' "$actual") "$golden/$name.txt"
        status=1
    fi
done
exit $status
