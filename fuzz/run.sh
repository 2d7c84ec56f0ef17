#!/usr/bin/env bash
# Runs every libFuzzer target of build-fuzz/ for a bounded time on a copy of its seed corpus
# (the committed corpus never grows). Fails when any target reports a crash, a sanitizer error,
# a leak, a timeout or running out of memory; the input that did it is kept in
# build-fuzz/fuzz-artifacts/<target>/ and the whole output in build-fuzz/fuzz-logs/<target>.log.
#   fuzz/run.sh [SECONDS]    (60 per target by default)
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1

seconds=${1:-60}
build="build-fuzz"
targets=(fuzz_strtoint fuzz_record fuzz_csv_import fuzz_set_arguments fuzz_tsv)

# Options of each target beyond the common ones.
extra_options() {
    case "$1" in
        fuzz_record) echo "-max_len=252" ;;
        fuzz_csv_import) echo "-dict=fuzz/fuzz_csv_import.dict" ;;
        fuzz_set_arguments) echo "-dict=fuzz/fuzz_set_arguments.dict" ;;
    esac
}

# AddressSanitizer options of each target beyond the common ones. With the fast unwinder, which
# follows frame pointers, the stacks of allocations made inside Qt differ from input to input and
# each is kept, so fuzz_tsv's memory grows by about 1 KiB an input; the slow unwinder gives true
# stacks and flat memory.
extra_asan_options() {
    case "$1" in
        fuzz_tsv) echo ":fast_unwind_on_malloc=0" ;;
    esac
}

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-fuzz.XXXXXX") || exit 1
# The files an import writes (and syncs) go to a tmpfs where there is one.
files=$(mktemp -d /dev/shm/quorvel-fuzz.XXXXXX 2>/dev/null) || files=$work
trap 'rm -rf "$work" "$files"' EXIT
mkdir -p "$build/fuzz-logs"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}print_stacktrace=1"
# AddressSanitizer keeps freed memory poisoned in a quarantine of 256 MiB by default, so a
# target's resident memory climbs towards that however little it keeps. An input frees well
# under 1 MiB; a 32 MiB quarantine still holds what the last few hundred inputs freed, and the
# memory stays flat, so that -rss_limit_mb is near what a target really holds.
export ASAN_OPTIONS="quarantine_size_mb=32${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

passed=0
failed=0
for target in "${targets[@]}"; do
    binary="$build/fuzz/$target"
    log="$build/fuzz-logs/$target.log"
    artifacts="$build/fuzz-artifacts/$target"
    if [ ! -x "$binary" ]; then
        echo "fuzz: $target: $binary was not built"
        failed=$((failed + 1))
        continue
    fi
    mkdir -p "$artifacts" "$work/$target" "$files/$target"
    cp -R "fuzz/corpus/$target" "$work/$target/corpus"
    # shellcheck disable=SC2046  # the extra options are separate words
    ASAN_OPTIONS="$ASAN_OPTIONS$(extra_asan_options "$target")" \
        QUORVEL_FUZZ_TMP="$files/$target" timeout --signal=KILL $((seconds + 300)) \
        "$binary" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" $(extra_options "$target") \
        "$work/$target/corpus" >"$log" 2>&1
    status=$?
    runs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$log")
    rate=$(sed -nE 's/^stat::average_exec_per_sec: *([0-9]+).*/\1/p' "$log")
    rss=$(sed -nE 's/^stat::peak_rss_mb: *([0-9]+).*/\1/p' "$log")
    found=$(find "$work/$target/corpus" -type f | wc -l)
    seeds=$(find "fuzz/corpus/$target" -type f | wc -l)
    if [ "$status" -eq 0 ] && [ -n "$runs" ]; then
        passed=$((passed + 1))
        echo "fuzz: $target: ok, $runs runs in ${seconds} s ($rate/s, peak RSS $rss MB)," \
            "corpus $seeds -> $found"
    else
        failed=$((failed + 1))
        echo "fuzz: $target: FAILED (exit status $status) after ${runs:-?} runs; log: $log"
        grep -E '^(==[0-9]+==ERROR|SUMMARY|fuzz_|StrToInt|artifact_prefix|Test unit written)' \
            "$log" | head -n 20 | sed 's/^/    /'
    fi
done

echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
