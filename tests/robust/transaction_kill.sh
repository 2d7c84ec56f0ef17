#!/usr/bin/env bash
# A multi-file army transaction killed at any moment: every file must afterwards hold exactly
# its old or exactly its new 252 bytes. The driver inverts every record of a folder of 200
# files in one transaction. It is killed by strace as it enters a chosen system call (the 100th
# rename; the 5th sync of a temporary file on one of the threads that sync them, strace counting
# each thread's calls apart), with its locks held and with most of them
# verified instead, and, with no tracer, at random moments of a real run. After each kill the
# only other files are temporary files named after their targets (.NAME.quorvel-new), and the
# next transaction, without a fault, writes every file and leaves none of them.
#
#   transaction_kill.sh TRANSACTION-DRIVER
# Exit status: 0 passed, 1 failed.
set -uo pipefail

driver=${1:?usage: transaction_kill.sh TRANSACTION-DRIVER}
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export LC_ALL=C
count=200

work=$(mktemp -d "${TMPDIR:-/tmp}/transaction-kill.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
mkdir "$work/old" "$work/new"
for ((i = 0; i < count; i++)); do
    name=$(printf 'u%03d.arm' "$i")
    head -c 252 /dev/urandom >"$work/old/$name"
    perl -0777 -ne 'print ~$_' <"$work/old/$name" >"$work/new/$name"
done
(cd "$work/old" && md5sum -- *.arm) >"$work/old.sums"
(cd "$work/new" && md5sum -- *.arm) >"$work/new.sums"

failures=0
fail() {
    failures=$((failures + 1))
    echo "FAIL $*"
}

# Sets the folder up afresh with every file old.
fresh() {
    rm -rf "$work/units"
    cp -r "$work/old" "$work/units"
}

# Sets `new` to how many files hold their new bytes; fails for any that holds neither, and for
# any other file than the targets and their temporary files.
count_new() {
    local case=$1 neither other
    (cd "$work/units" && md5sum -- u*.arm) >"$work/now.sums"
    new=$(awk 'FILENAME == ARGV[1] { old[$2] = $1; next }
               FILENAME == ARGV[2] { fresh[$2] = $1; next }
               $1 == fresh[$2] { n++ } END { print n + 0 }' \
        "$work/old.sums" "$work/new.sums" "$work/now.sums")
    neither=$(awk 'FILENAME == ARGV[1] { old[$2] = $1; next }
                   FILENAME == ARGV[2] { fresh[$2] = $1; next }
                   $1 != old[$2] && $1 != fresh[$2] { print $2 }' \
        "$work/old.sums" "$work/new.sums" "$work/now.sums")
    [ -z "$neither" ] || fail "$case: files holding neither their old nor their new bytes:" $neither
    [ "$(wc -l <"$work/now.sums")" = "$count" ] || fail "$case: $(wc -l <"$work/now.sums") files"
    other=$(cd "$work/units" && ls -A | grep -vE '^(u[0-9]{3}\.arm|\.u[0-9]{3}\.arm\.quorvel-new)$')
    [ -z "$other" ] || fail "$case: unexpected files: $other"
}

temps() { find "$work/units" -name '.*.quorvel-new' | wc -l; }

# After a kill: the next transaction writes every file (each flips to its other state) and
# leaves no temporary file.
check_next() {
    local case=$1 before
    count_new "$case"
    before=$new
    if ! "$driver" "$work/units" 2>"$work/err"; then
        fail "$case: the next transaction failed: $(cat "$work/err")"
        return
    fi
    count_new "$case, next transaction"
    [ "$new" = $((count - before)) ] || fail "$case: the next transaction made $new files new"
    [ "$(temps)" = 0 ] || fail "$case: the next transaction left $(temps) temporary files"
}

if strace -f -qq -o /dev/null true 2>/dev/null; then
    # name | driver options | injection | files new afterwards | temporary files left ("+": some,
    # as many as were written while the threads synced)
    cases="
killed at rename 100, locks held||rename:signal=SIGKILL:when=100|99|101
killed at rename 100, locks beyond 10 verified|--held 10|rename:signal=SIGKILL:when=100|99|101
killed at a syncing thread's sync 5, before any rename||fsync:signal=SIGKILL:when=5|0|+
"
    while IFS='|' read -r name options inject want_new want_temps; do
        [ -n "$name" ] || continue
        fresh
        # shellcheck disable=SC2086
        # In a subshell of its own, so that the shell's "Killed" notice stays out of the output.
        (
            strace -f -qq -o /dev/null -e inject="$inject" "$driver" $options "$work/units" \
                2>/dev/null
            exit $?
        ) 2>/dev/null
        status=$?
        [ "$status" = 137 ] || fail "$name: exit status $status, expected 137 (killed)"
        count_new "$name"
        [ "$new" = "$want_new" ] || fail "$name: $new files new, expected $want_new"
        if [ "$want_temps" = + ]; then
            [ "$(temps)" -gt 0 ] || fail "$name: no temporary file left, expected some"
        else
            [ "$(temps)" = "$want_temps" ] || fail "$name: $(temps) temporary files, expected $want_temps"
        fi
        echo "done $name: $new new, $(temps) temporary files left by the kill"
        check_next "$name"
    done <<<"$cases"
else
    echo "NOTE: strace cannot trace here; only the kills at random moments run"
fi

# Kills at random moments of a real run, spread over its length.
fresh
start=$(date +%s%N)
"$driver" "$work/units" || fail "a run without a kill failed"
took_ms=$((($(date +%s%N) - start) / 1000000 + 1))
echo "note: one transaction of $count files took $took_ms ms"
for round in 1 2 3 4 5 6; do
    fresh
    "$driver" "$work/units" 2>/dev/null &
    pid=$!
    delay_ms=$((RANDOM % (took_ms + 1)))
    sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    count_new "random kill $round"
    echo "done random kill $round after $delay_ms ms: $new new, $(temps) temporary files"
    check_next "random kill $round"
done

echo "$failures failed"
[ "$failures" -eq 0 ]
