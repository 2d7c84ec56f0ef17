#!/usr/bin/env bash
# Paths that name no readable army file, given to `quorvel-arm show` and `quorvel-arm set` as a
# user types them: each command must end with status 1 and exactly its one-line message, and
# nothing in the tree may change (no file written, no temporary file left). Two long paths that
# do name a file show that length alone is no failure. The directories a user may not read are
# tried as nobody:nogroup (root reads everything).
#
#   bad_paths.sh QUORVEL-ARM
# Exit status: 0 passed, 1 failed.
set -uo pipefail

arm=${1:?usage: bad_paths.sh QUORVEL-ARM}
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

work=$(mktemp -d "${TMPDIR:-/tmp}/bad-paths.XXXXXX") || exit 1
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT
chmod 755 "$work"

# A record of zeros: `set Strength=3` changes it.
record() { head -c 252 /dev/zero >"$1"; }
repeat() { printf "%$2s" '' | tr ' ' "$1"; }

cd "$work" || exit 1
record a.arm

# A path of exactly `length` characters: `prefix` followed by directories of 200 characters
# and a last component of whatever is left (at least 5 characters, so up to 204).
path_of_length() {
    local length=$2 letter=$3 p=$1
    while [ $((length - ${#p})) -gt 205 ]; do
        p="$p/$(repeat "$letter" 200)"
    done
    local rest=$((length - ${#p} - 1 - 4))
    printf '%s/%s.arm' "$p" "$(repeat u "$rest")"
}

# 4,000 characters in one component: longer than a file name may be (NAME_MAX, 255).
long_name="$work/$(repeat n $((4000 - ${#work} - 1 - 4))).arm"
# 4,000 characters through existing directories, naming an existing file.
long_file=$(path_of_length "$work" 4000 d)
mkdir -p "${long_file%/*}"
record "$long_file"
# The same length, relative to the current directory, as a user in $work would type it.
long_relative=$(path_of_length long 4000 r)
mkdir -p "${long_relative%/*}"
record "$long_relative"
# 4,000 characters through directories that do not exist.
long_missing=$(path_of_length "$work/missing" 4000 m)
# Longer than a path may be (PATH_MAX, 4096), through directories that do not exist.
too_long=$(path_of_length "$work/missing" 5000 m)
# Symbolic link loops: a link to itself, two links naming each other, a loop as a directory.
ln -s self.arm self.arm
ln -s ping.arm pong.arm
ln -s pong.arm ping.arm
ln -s loopdir loopdir
# Directories closed to nobody: not at all, only for listing (search allowed), only for search.
for d in closed listonly searchless; do
    mkdir "$d"
    record "$d/a.arm"
done
chmod 700 closed
chmod 711 listonly
chmod 744 searchless

if [ ${#long_name} -ne 4000 ] || [ ${#long_file} -ne 4000 ] || [ ${#long_missing} -ne 4000 ] ||
    [ ${#long_relative} -ne 4000 ] || [ ${#too_long} -ne 5000 ]; then
    echo "FAIL: the long paths were not made as long as intended"
    exit 1
fi

as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
if [ "$(id -u)" -eq 0 ] && ! "${as_nobody[@]}" test -x "$work"; then
    echo "FAIL: nobody cannot reach $work; set TMPDIR to a directory open to every user"
    exit 1
fi

# Everything about the tree that a write could change: names, types, modes, sizes, inodes,
# modification times and every file's bytes.
fingerprint() {
    find . -printf '%p|%y|%m|%s|%i|%T@\n' 2>/dev/null | LC_ALL=C sort
    find . -type f -exec cat {} + 2>/dev/null | md5sum
}

# name | user | command | path variable | exit status | message ("-": none) | tree afterwards
# The message is what follows "quorvel-arm: PATH: ". "unchanged": the tree is as before;
# "strength 3": only the named file changed, and its Strength (offset 154) is now 3.
cases="
4000-character file name|root|show|long_name|1|I/O error 36|unchanged
4000-character file name|root|set|long_name|1|I/O error 36|unchanged
4000-character path to a file|root|show|long_file|0|-|unchanged
4000-character path to a file|root|set|long_file|0|-|strength 3
4000-character relative path to a file|root|show|long_relative|0|-|unchanged
4000-character relative path to a file|root|set|long_relative|0|-|strength 3
4000-character path through missing directories|root|show|long_missing|1|Invalid filename|unchanged
4000-character path through missing directories|root|set|long_missing|1|Invalid filename|unchanged
5000-character path|root|show|too_long|1|I/O error 36|unchanged
5000-character path|root|set|too_long|1|I/O error 36|unchanged
path through a file|root|show|through_file|1|Invalid filename|unchanged
path through a file|root|set|through_file|1|Invalid filename|unchanged
link to itself|root|show|self_link|1|I/O error 40|unchanged
link to itself|root|set|self_link|1|I/O error 40|unchanged
two links naming each other|root|show|ping_link|1|I/O error 40|unchanged
two links naming each other|root|set|ping_link|1|I/O error 40|unchanged
directory that is a link loop|root|show|loop_dir|1|I/O error 40|unchanged
directory that is a link loop|root|set|loop_dir|1|I/O error 40|unchanged
directory closed to the user|nobody|show|closed_file|1|File access denied|unchanged
directory closed to the user|nobody|set|closed_file|1|File access denied|unchanged
directory the user may search but not list|nobody|show|listonly_file|0|-|unchanged
directory the user may search but not list, file not the user's|nobody|set|listonly_file|1|File access denied (nothing was written)|unchanged
directory the user may list but not search|nobody|show|searchless_file|1|File access denied|unchanged
directory the user may list but not search|nobody|set|searchless_file|1|File access denied|unchanged
"
through_file=a.arm/b.arm
self_link=self.arm
ping_link=ping.arm
loop_dir=loopdir/a.arm
closed_file="$work/closed/a.arm"
listonly_file="$work/listonly/a.arm"
searchless_file="$work/searchless/a.arm"

passed=0
failures=0
skipped=0
while IFS='|' read -r name user command var want_status want_msg want_tree; do
    [ -n "$name" ] || continue
    path=${!var}
    label="$name: $command as $user"
    runner=()
    if [ "$user" = nobody ]; then
        if [ "$(id -u)" -ne 0 ]; then
            skipped=$((skipped + 1))
            echo "SKIP $label (only root can run it as nobody)"
            continue
        fi
        runner=("${as_nobody[@]}")
    fi
    args=(show "$path")
    [ "$command" = set ] && args=(set "$path" Strength=3)

    before=$(fingerprint)
    "${runner[@]}" "$arm" "${args[@]}" >"$work.out" 2>"$work.err"
    status=$?
    after=$(fingerprint)

    problems=()
    [ "$status" = "$want_status" ] || problems+=("exit status $status, expected $want_status")
    want_err=""
    [ "$want_msg" = - ] || want_err="quorvel-arm: $path: $want_msg"
    # A set refused before writing ends with its summary line.
    if [ "$command" = set ] && [ "$want_status" = 1 ] && [[ $want_msg != *"(nothing was written)" ]]; then
        want_err+=$'\n'"quorvel-arm: $path: 1 problem; nothing was written"
    fi
    got_err=$(cat "$work.err")
    if [ "$got_err" != "$want_err" ]; then
        problems+=("message '${got_err:0:300}', expected '${want_err:0:300}'")
    fi
    if [ "$command" = show ]; then
        if [ "$want_status" = 0 ]; then
            grep -q '^  Strength  *0$' "$work.out" ||
                problems+=("show printed no Strength 0: $(head -c 300 "$work.out")")
        elif [ -s "$work.out" ]; then
            problems+=("show printed: $(head -c 300 "$work.out")")
        fi
    fi
    case "$want_tree" in
        unchanged)
            [ "$before" = "$after" ] || problems+=("the tree changed")
            ;;
        "strength 3")
            strength=$(od -An -tu1 -j154 -N1 "$path" | tr -d ' ')
            [ "$strength" = 3 ] || problems+=("Strength is '$strength' after the set, expected 3")
            changed=$(diff <(printf '%s\n' "$before" | grep '|' | cut -d'|' -f1,2) \
                <(printf '%s\n' "$after" | grep '|' | cut -d'|' -f1,2))
            [ -z "$changed" ] || problems+=("names in the tree changed: ${changed:0:300}")
            record "$path" # back to Strength 0 for the next case
            ;;
    esac

    if [ ${#problems[@]} -eq 0 ]; then
        passed=$((passed + 1))
        echo "ok   $label: status $status${want_err:+, \"${want_msg}\"}"
    else
        failures=$((failures + 1))
        echo "FAIL $label:"
        printf '       %s\n' "${problems[@]}"
    fi
done <<<"$cases"
rm -f "$work.out" "$work.err"

echo "$passed passed, $failures failed, $skipped skipped"
[ "$failures" -eq 0 ]
