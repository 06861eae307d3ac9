#!/usr/bin/env bash
# ToolArguments.sh WORK TOOL...: every tool answers --help with its usage and success, and an option it does not
# know with its usage on standard error and exit status 2, leaving nothing behind in the folder it was run from.
set -u
work=$1
shift
rm -rf "$work"
mkdir -p "$work"
cd "$work"
status=0
for tool in "$@"; do
    name=$(basename "$tool")
    out=$("$tool" --help 2>/dev/null)
    code=$?
    if [ $code -ne 0 ] || [[ "$out" != usage:* ]]; then
        echo "$name --help: exit $code, printed '$out'"
        status=1
    fi
    err=$("$tool" --no-such-option 2>&1 >/dev/null)
    code=$?
    if [ $code -ne 2 ] || [[ "$err" != *usage:* ]]; then
        echo "$name --no-such-option: exit $code, said '$err'"
        status=1
    fi
done
if [ -n "$(ls -A)" ]; then
    echo "left behind: $(ls -A)"
    status=1
fi
exit $status
