#!/usr/bin/env bash
# quorvel-arm.exe with other writers at once and killed mid-way, under Wine:
#  - batches at once: several set and import batches run together over files that overlap,
#    each a few times over. All of them land (exit status 0), and every file holds exactly the
#    bytes one of the batches that name it gives it, never a mix, with no temporary file left.
#  - killed: an import of many files is killed (SIGKILL of the Wine process) at moments spread
#    over its run. Every file then holds exactly its old or its new bytes, the only other files
#    are temporary files named after their targets, and the next import writes every file and
#    leaves none of them. At least one kill must land in the middle (some files old, some new).
# The expected bytes of every file come from quorvel-arm for Linux run on a copy, so that the
# Windows program is checked against the other build, not against itself.
#
# What Wine can show and what only Windows can: Wine has no rename with POSIX semantics
# (FileRenameInfoEx), so the army library finds that a replacement cannot take the place of an
# open file there and writes every existing file in place (one write of its 252 bytes). These
# tests therefore prove the locks (one writer at a time per file, in one order, across processes)
# and the writes in place under Wine; the rename of a replacement over a file held open, as NTFS
# does it on Windows 10 and later, runs only on real Windows and is not tested here. A kill under
# Wine stops the process between two system calls of Linux, never inside a write, so a torn
# write cannot be shown either: that the file is whole after a power cut is the file system's
# part on both systems.
#
#   concurrency_test.sh EXAMPLES_DIR LINUX_PROGRAM WINDOWS_COMMAND...
set -uo pipefail

# shellcheck source=tests/windows/arguments.sh
source "$(dirname "$0")/arguments.sh"
export LC_ALL=C

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-concurrency.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  failures=$((failures + 1))
  echo "FAIL: $*"
}

# The files other than army files in a folder: temporary files left behind show here.
others() { (cd "$1" && find . -type f ! -name '*.arm' | sort); }
sum() { md5sum <"$1" | cut -c1-32; }

# ---- Batches at once --------------------------------------------------------------------------

files=24 batches=4 rounds=3
mkdir "$work/start"
for ((i = 0; i < files; i++)); do cp "$examples/knight.arm" "$(printf '%s/start/u%02d.arm' "$work" "$i")"; done

# Batch b names the files 6b .. 6b+11 (counting round), so that each file is named by two
# batches. Batches 0 and 2 use set, 1 and 3 import a roster of their own.
batch_files() {
  local b=$1 k
  for ((k = 0; k < 12; k++)); do printf 'u%02d.arm\n' $(((6 * b + k) % files)); done
}
batch_values() { printf 'Strength=%d Hits=%d Name=Batch-%d' $((5 + $1)) $((1 + $1)) "$1"; }
for ((b = 0; b < batches; b++)); do
  {
    echo "File,Strength,Hits,Name"
    batch_files "$b" | while read -r f; do echo "$f,$((5 + b)),$((1 + b)),Batch-$b"; done
  } >"$work/start/batch$b.csv"
done
# Runs batch b with the program given, in the current folder.
run_batch() {
  local b=$1
  shift
  if ((b % 2 == 0)); then
    # shellcheck disable=SC2046
    "$@" set $(batch_files "$b") $(batch_values "$b")
  else
    "$@" import "batch$b.csv"
  fi
}

# What each batch gives each of its files, by the Linux program alone.
declare -A gives
for ((b = 0; b < batches; b++)); do
  rm -rf "$work/expect" && cp -r "$work/start" "$work/expect"
  (cd "$work/expect" && run_batch "$b" "$linux" >/dev/null) || fail "the Linux program's batch $b failed"
  while read -r f; do gives[$b/$f]=$(sum "$work/expect/$f"); done < <(batch_files "$b")
done

rm -rf "$work/together" && cp -r "$work/start" "$work/together"
pids=()
for ((b = 0; b < batches; b++)); do
  (
    cd "$work/together" || exit 99
    status=0
    for ((r = 0; r < rounds; r++)); do
      run_batch "$b" "${windows[@]}" >"../out$b.$r" 2>"../err$b.$r" || status=1
    done
    exit $status
  ) &
  pids+=($!)
done
for ((b = 0; b < batches; b++)); do
  if ! wait "${pids[$b]}"; then
    fail "batch $b did not land every time:"
    cat "$work"/err"$b".* | sed 's/^/    /' | sort | uniq -c | head -10
  fi
done
mixed=0
for ((i = 0; i < files; i++)); do
  f=$(printf 'u%02d.arm' "$i")
  got=$(sum "$work/together/$f") ok=
  for ((b = 0; b < batches; b++)); do
    [ "${gives[$b/$f]:-}" = "$got" ] && ok=$b
  done
  if [ -z "$ok" ]; then
    mixed=$((mixed + 1))
    fail "$f holds what no single batch gives it"
  fi
done
left=$(others "$work/together" | grep -v '^\./batch[0-9]*\.csv$')
[ -z "$left" ] || fail "files left behind by the batches: $left"
echo "batches at once: $batches batches x $rounds rounds over $files files, $mixed files mixed"

# ---- Killed in the middle of an import ---------------------------------------------------------

count=150 kills=5
mkdir "$work/old"
for ((i = 0; i < count; i++)); do cp "$examples/$(ls "$examples" | grep '\.arm$' | sed -n "$((i % 6 + 1))p")" "$(printf '%s/old/k%03d.arm' "$work" "$i")"; done
{
  echo "File,Strength,Hits,Name"
  for ((i = 0; i < count; i++)); do printf 'k%03d.arm,%d,%d,Killed-%d\n' "$i" $((i % 9 + 1)) $((i % 4 + 1)) "$i"; done
} >"$work/roster.csv"
cp "$work/roster.csv" "$work/old/roster.csv"
rm -rf "$work/new" && cp -r "$work/old" "$work/new"
(cd "$work/new" && "$linux" import roster.csv >/dev/null) || fail "the Linux program's import failed"
declare -A old new
for ((i = 0; i < count; i++)); do
  f=$(printf 'k%03d.arm' "$i")
  old[$f]=$(sum "$work/old/$f") new[$f]=$(sum "$work/new/$f")
  [ "${old[$f]}" != "${new[$f]}" ] || fail "$f: the roster changes nothing"
done

# An import without a kill writes them all.
rm -rf "$work/units" && cp -r "$work/old" "$work/units"
(cd "$work/units" && "${windows[@]}" import roster.csv >/dev/null 2>&1) || fail "an import without a kill failed"
for ((i = 0; i < count; i++)); do
  f=$(printf 'k%03d.arm' "$i")
  [ "$(sum "$work/units/$f")" = "${new[$f]}" ] || { fail "$f: not written by an import without a kill"; break; }
done

# Kill k comes as soon as the file at k/(kills+1) of the batch holds its new record (the files
# are written in the order of their names), or, for the last one, while the first files are
# still being written.
middle=0
for ((k = 1; k <= kills; k++)); do
  rm -rf "$work/units" && cp -r "$work/old" "$work/units"
  watch=$(printf 'k%03d.arm' $((count * k / (kills + 1))))
  [ "$k" = "$kills" ] && watch=k000.arm
  (cd "$work/units" && exec "${windows[@]}" import roster.csv >/dev/null 2>&1) &
  pid=$!
  while kill -0 "$pid" 2>/dev/null && ! cmp -s "$work/units/$watch" "$work/new/$watch"; do
    sleep 0.01
  done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  at="after $watch"
  olds=0 news=0 torn=0
  for ((i = 0; i < count; i++)); do
    f=$(printf 'k%03d.arm' "$i")
    got=$(sum "$work/units/$f")
    if [ "$got" = "${old[$f]}" ]; then
      olds=$((olds + 1))
    elif [ "$got" = "${new[$f]}" ]; then
      news=$((news + 1))
    else
      torn=$((torn + 1))
      fail "kill at $at: $f is neither old nor new"
    fi
  done
  ((olds > 0 && news > 0)) && middle=$((middle + 1))
  stray=$(others "$work/units" | grep -v -E '^\./(\.k[0-9]{3}\.arm\.quorvel-new|roster\.csv)$')
  [ -z "$stray" ] || fail "kill at $at: files left that are no temporary file of a target: $stray"
  temps=$(others "$work/units" | grep -c 'quorvel-new$')
  # The next run, without a kill, writes every file and leaves no temporary file.
  if ! (cd "$work/units" && "${windows[@]}" import roster.csv >/dev/null 2>"$work/next.err"); then
    fail "kill at $at: the next import failed: $(cat "$work/next.err")"
  fi
  for ((i = 0; i < count; i++)); do
    f=$(printf 'k%03d.arm' "$i")
    [ "$(sum "$work/units/$f")" = "${new[$f]}" ] || { fail "kill at $at: $f not new after the next import"; break; }
  done
  [ -z "$(others "$work/units" | grep -v '^\./roster\.csv$')" ] ||
    fail "kill at $at: the next import left files behind"
  echo "killed $at: $olds old, $news new, $torn neither, $temps temporary files left"
done
((middle > 0)) || fail "no kill landed in the middle of the import (all old or all new each time)"

echo "$failures failures"
[ "$failures" -eq 0 ]
