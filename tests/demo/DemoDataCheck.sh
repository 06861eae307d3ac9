#!/usr/bin/env bash
# DemoDataCheck.sh MAKEDEMODATA DATA_FOLDER: the pictures and sounds committed in the demo game's data folder are the
# ones the generator makes: a changed generator or a hand-edited picture fails here until the data is regenerated.
set -eu
tool=$1
data=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$tool" "$out"
status=0
while IFS= read -r -d '' made; do
    rel=${made#"$out"/}
    if ! cmp -s "$made" "$data/$rel"; then
        echo "differs or missing: $rel (run: makedemodata data)"
        status=1
    fi
done < <(find "$out" -type f -print0)
exit $status
