#!/usr/bin/env bash
# Safe save under real faults. strace makes one system call of a save by `quorvel-arm set` fail,
# or kills the process as it enters that call, and afterwards the target must hold exactly its
# old bytes or exactly the new ones (never a mix), the command must say what failed, and no
# temporary file (.unit.arm.quorvel-new) may be left beside the target, except after a kill,
# which can leave that one file and nothing else; from the close of the temporary file on it
# holds the complete new record. After every case a save without a fault must write the new
# record and leave no temporary file, so a stale one is replaced by the next save.
#
#   crash_safe_save.sh QUORVEL-ARM
# Exit status: 0 passed, 1 failed, 77 skipped (ptrace is not permitted here).
set -uo pipefail

arm=${1:?usage: crash_safe_save.sh QUORVEL-ARM}
# LeakSanitizer (in the sanitizer build) cannot work under ptrace; leaks are not the point here.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

if ! command -v strace >/dev/null; then
    echo "FAIL: strace is not installed (scripts/common.sh lists it)"
    exit 1
fi
if ! probe=$(strace -f -qq -o /dev/null true 2>&1); then
    echo "SKIP: strace cannot trace a process here (ptrace refused?): $probe"
    exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/crash-safe-save.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

# The old record: a pattern in which neighbouring bytes differ, Strength (offset 154) is 173.
old_bytes() {
    local i
    for ((i = 0; i < 252; i++)); do
        printf '%b' "\\x$(printf %02x $(((i * 31 + 7) & 255)))"
    done
}
old_bytes >"$work/old.arm"
mkdir "$work/reference"
cp "$work/old.arm" "$work/reference/unit.arm"
if ! "$arm" set "$work/reference/unit.arm" Strength=7; then
    echo "FAIL: the save without a fault failed"
    exit 1
fi
cp "$work/reference/unit.arm" "$work/new.arm"
if cmp -s "$work/old.arm" "$work/new.arm" || [ "$(stat -c %s "$work/new.arm")" != 252 ]; then
    echo "FAIL: the save without a fault did not write a changed 252-byte record"
    exit 1
fi

# One fault-free save traced, to find the calls the faults are injected into.
mkdir "$work/probe"
cp "$work/old.arm" "$work/probe/unit.arm"
strace -f -qq -o "$work/probe.trace" "$arm" set "$work/probe/unit.arm" Strength=7 2>/dev/null
trace_lines() { sed -E 's/^[0-9]+ +//' "$work/probe.trace"; }

# The temporary file: a fixed name beside the target, made exclusively.
tmpfd=$(trace_lines | sed -nE 's/^openat\(.*unit\.arm\.quorvel-new.*O_EXCL.*\) = ([0-9]+)$/\1/p' |
    head -n1)
failures=0
if [ -z "$tmpfd" ]; then
    echo "FAIL: no temporary file was made by the save:"
    trace_lines | grep -E '^(openat|pwrite64|fchmod|fchown|fsync|unlink|close|rename)\('
    exit 1
fi

# The number `when=` takes for the first call of SYSCALL whose line matches PATTERN and comes
# after the first line matching AFTER (if given), counting all of that system call's calls, as
# strace counts them.
# The patterns go through the environment, where awk takes backslashes as they are.
nth() {
    trace_lines | sc="$1" re="$2" after="${3:-}" awk '
        ENVIRON["after"] == "" || $0 ~ ENVIRON["after"] { started = 1 }
        index($0, ENVIRON["sc"] "(") == 1 {
            n++
            if (started && $0 ~ ENVIRON["re"]) { print n; exit }
        }'
}
made_tmp="quorvel-new.*O_EXCL"
openat_tmp=$(nth openat "$made_tmp")
close_tmp=$(nth close "^close\\($tmpfd\\)" "$made_tmp")
fsync_tmp=$(nth fsync "^fsync\\($tmpfd\\)" "$made_tmp")
# The directory's sync: the first fsync after the rename.
fsync_dir=$(nth fsync "" "^rename\\(")
for v in close_tmp fsync_tmp openat_tmp fsync_dir; do
    echo "note: the fault for $v goes to call ${!v:-?} of its kind"
    if [ -z "${!v}" ]; then
        echo "FAIL: the fault-free save shows no call for $v; its calls were:"
        trace_lines | grep -E '^(openat|pwrite64|fchmod|fchown|fsync|unlink|close|rename)\('
        exit 1
    fi
done

target_msg() { printf 'quorvel-arm: %s: %s (nothing was written)' "$1" "$2"; }

# name | injection | exit status | target afterwards | message (empty: none) | temp file left
#  - an injection of "-" runs without strace;
#  - the exit status of a killed save is 137 (128 + SIGKILL) as the shell reports it;
#  - "stale" for the temp file: exactly one .unit.arm.quorvel-new, of whatever the kill left in
#    it; "complete": exactly one, holding the complete new record.
# The data goes out through pwrite64; write() only carries messages, so a failing write()
# must not stop the save.
cases="
no fault|-|0|new||none
data write: disk full|pwrite64:error=ENOSPC|1|old|Disk full|none
data write: quota exceeded|pwrite64:error=EDQUOT|1|old|Disk full|none
data write: nothing stored|pwrite64:retval=0|1|old|Disk full|none
data write: I/O error|pwrite64:error=EIO|1|old|I/O error 5|none
write() fails, pwrite64 carries the data|write:error=ENOSPC|0|new||none
temporary file cannot be made: disk full|openat:error=ENOSPC:when=$openat_tmp|1|old|Disk full|none
permission bits cannot be set|fchmod:error=EIO|1|old|I/O error 5|none
sync of the temporary file: I/O error|fsync:error=EIO:when=$fsync_tmp|1|old|I/O error 5|none
close of the temporary file: I/O error|close:error=EIO:when=$close_tmp|1|old|I/O error 5|none
rename: I/O error|rename:error=EIO|1|old|I/O error 5|none
rename: disk full|rename:error=ENOSPC|1|old|Disk full|none
sync of the directory after the rename: I/O error|fsync:error=EIO:when=$fsync_dir|0|new||none
killed before the data write|pwrite64:signal=SIGKILL|137|old||stale
killed before setting the permission bits|fchmod:signal=SIGKILL|137|old||stale
killed before the sync|fsync:signal=SIGKILL:when=$fsync_tmp|137|old||stale
killed before the close|close:signal=SIGKILL:when=$close_tmp|137|old||complete
killed before the rename|rename:signal=SIGKILL|137|old||complete
killed at the sync of the directory|fsync:signal=SIGKILL:when=$fsync_dir|137|new||none
"

passed=0
index=0
while IFS='|' read -r name inject want_status want_content want_msg want_left; do
    [ -n "$name" ] || continue
    index=$((index + 1))
    dir="$work/case$index"
    mkdir "$dir"
    cp "$work/old.arm" "$dir/unit.arm"
    : >"$dir/err"
    if [ "$inject" = - ]; then
        "$arm" set "$dir/unit.arm" Strength=7 2>"$dir/err"
    else
        # In a subshell of its own, so that the shell's "Killed" notice stays out of the output.
        (
            strace -f -qq -o "$dir/trace" -e inject="$inject" "$arm" set \
                "$dir/unit.arm" Strength=7 2>"$dir/err"
            exit $?
        ) 2>/dev/null
    fi
    status=$?

    problems=()
    [ "$status" = "$want_status" ] || problems+=("exit status $status, expected $want_status")
    if cmp -s "$dir/unit.arm" "$work/old.arm"; then
        content=old
    elif cmp -s "$dir/unit.arm" "$work/new.arm"; then
        content=new
    else
        content="neither old nor new ($(stat -c %s "$dir/unit.arm" 2>&1) bytes)"
    fi
    [ "$content" = "$want_content" ] || problems+=("target holds $content, expected $want_content")
    msg=""
    [ -z "$want_msg" ] || msg=$(target_msg "$dir/unit.arm" "$want_msg")
    got_msg=$(cat "$dir/err")
    [ "$got_msg" = "$msg" ] || problems+=("message '$got_msg', expected '$msg'")

    left=()
    for f in "$dir"/.unit.arm.quorvel-new; do
        [ -e "$f" ] && left+=("$f")
    done
    case "$want_left" in
        none)
            [ ${#left[@]} -eq 0 ] || problems+=("temporary file left behind: ${left[*]##*/}")
            ;;
        stale)
            [ ${#left[@]} -eq 1 ] || problems+=("no temporary file left, expected the stale one")
            ;;
        complete)
            if [ ${#left[@]} -ne 1 ]; then
                problems+=("no temporary file left, expected the complete one")
            elif ! cmp -s "${left[0]}" "$work/new.arm"; then
                problems+=("the temporary file left behind is not the complete new record")
            fi
            ;;
    esac
    # The next save replaces whatever was left.
    if ! "$arm" set "$dir/unit.arm" Strength=7 2>>"$dir/err.next"; then
        problems+=("the next save failed: $(cat "$dir/err.next")")
    elif ! cmp -s "$dir/unit.arm" "$work/new.arm"; then
        problems+=("the next save did not write the new record")
    elif [ -e "$dir/.unit.arm.quorvel-new" ]; then
        problems+=("the next save left a temporary file")
    fi
    entries=()
    for f in "$dir"/* "$dir"/.[!.]*; do
        case "${f##*/}" in
            err | err.next | trace | "*" | ".[!.]*") ;;
            *) entries+=("${f##*/}") ;;
        esac
    done
    [ "${entries[*]}" = unit.arm ] || problems+=("directory holds: ${entries[*]}")

    if [ ${#problems[@]} -eq 0 ]; then
        passed=$((passed + 1))
        echo "ok   $name [$inject]: status $status, $content bytes, ${#left[@]} temporary file(s)"
    else
        failures=$((failures + 1))
        echo "FAIL $name [$inject]:"
        printf '       %s\n' "${problems[@]}"
    fi
done <<<"$cases"

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
