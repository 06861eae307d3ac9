#!/usr/bin/env bash
# TeskGolden.sh TOOL TABLE: runs the expression tool on every case of the table and compares what it prints.
# A case is a line "$ ARGS" (shell words) followed by the expected lines (standard output and error as they come,
# then "exit STATUS"), up to a blank line; '#' lines are comments.
set -u
tool=$1
table=$2
status=0
have=0
args=()
expected=""
run_case() {
    local actual
    actual=$("$tool" "${args[@]}" 2>&1; echo "exit $?")
    if [ "$actual" != "$expected" ]; then
        printf 'case: %s\n--- expected\n%s\n--- got\n%s\n' "${args[*]}" "$expected" "$actual"
        status=1
    fi
}
while IFS= read -r line || [ -n "$line" ]; do
    case "$line" in
        '#'*) ;;
        '$ '*)
            [ "$have" = 1 ] && run_case
            eval "args=(${line#\$ })"
            expected=""
            have=1
            ;;
        '') ;;
        *) expected+="${expected:+$'\n'}$line" ;;
    esac
done <"$table"
[ "$have" = 1 ] && run_case
exit $status
