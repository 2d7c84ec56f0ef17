#!/usr/bin/env bash
# The example army files: made again from nothing by their script they are the committed bytes,
# and each holds only values the editor shows as they are stored (show marks none, check passes).
#   examples_test.sh QUORVEL_ARM SOURCE_DIR
set -euo pipefail
arm=$1
examples="$2/examples"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
problem() { echo "FAIL: $*"; fail=1; }

"$examples/make-examples.sh" "$arm" "$work" || problem "make-examples.sh failed"
made=$(cd "$work" && ls)
committed=$(cd "$examples" && ls -- *.arm)
[ "$made" = "$committed" ] || problem "the script makes other files:"$'\n'"$(diff <(echo "$committed") <(echo "$made"))"
for name in $committed; do
  [ -f "$work/$name" ] && { cmp -s "$examples/$name" "$work/$name" || problem "$name differs from what the script makes"; }
done

count=$(wc -w <<<"$committed")
[ "$count" -ge 5 ] || problem "only $count examples"
json=$("$arm" show --json "$examples"/*.arm)
clean=$(grep -c '"StoredOnly": {}' <<<"$json" || true)
[ "$clean" -eq "$count" ] || problem "an example holds a value the editor shows otherwise:"$'\n'"$(grep -v '"StoredOnly": {}' <<<"$json")"

set +e
report=$("$arm" check "$examples" 2>&1)
status=$?
set -e
[ $status -eq 0 ] && [ -z "$report" ] || problem "quorvel-arm check exited $status:"$'\n'"$report"

[ $fail -eq 0 ] && echo "examples: $count files, made again byte for byte, every value shown as stored, check passes"
exit $fail
