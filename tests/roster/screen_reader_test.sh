#!/usr/bin/env bash
# The roster's table as a screen reader meets it, over AT-SPI: on a private session bus, with
# the accessibility bus started, a client finds the roster among the desktop's applications and
# reads its table's size, column headers and cells, the marked stored-only value's explanation
# included.
#   screen_reader_test.sh ROSTER EXAMPLES_FOLDER
set -euo pipefail
if [ -z "${QUORVEL_SESSION_BUS:-}" ]; then
  # The bus daemons' own log lines are left out of the test's output.
  exec env QUORVEL_SESSION_BUS=1 dbus-run-session -- bash "$0" "$@" \
    2> >(grep -v -e '^dbus-daemon' -e '^SpiRegistry' >&2)
fi
roster=$1
examples=$2
source "$(dirname "$0")/../xvfb.sh"
start_xvfb
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
# Qt exposes its widgets once a screen reader is known to run; there is none here but the test.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# Qt looks for the accessibility bus once, when it starts: start the bus before the roster.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
  >/dev/null

mkdir "$work/units"
cp "$examples"/*.arm "$work/units/"
# The wraith faces 9, which the Unit Editor cannot show: the cell keeps it, marked.
printf '\x09' | dd of="$work/units/wraith.arm" bs=1 seek=247 conv=notrunc status=none
"$roster" "$work/units" >/dev/null 2>&1 &
started+=($!)
[ -n "$(wait_for_window '^units - Quorvel Roster$')" ] || { echo "FAIL: no roster window"; exit 1; }

# Debian's Python, which the pyatspi package is for (a python3 earlier on PATH may not have it).
/usr/bin/python3 - >"$work/heard" <<'PY'
import time
import pyatspi

def find(node, role, depth=0):
    if node is None or depth > 40:
        return None
    if node.getRole() == role:
        return node
    for i in range(node.childCount):
        found = find(node.getChildAtIndex(i), role, depth + 1)
        if found:
            return found
    return None

desktop = pyatspi.Registry.getDesktop(0)
table = None
for _ in range(100):
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "Quorvel Roster":
            table = find(app, pyatspi.ROLE_TABLE)
    if table is not None:
        break
    time.sleep(0.1)
if table is None:
    raise SystemExit("no table of an application named Quorvel Roster")
cells = table.queryTable()
headers = [cells.getColumnDescription(c) for c in range(cells.nColumns)]
print(cells.nRows, "rows;", cells.nColumns, "columns")
wanted = [headers.index(h) for h in ("File", "Name", "Race", "Cost", "Facing")]
for r in range(cells.nRows):
    row = [cells.getAccessibleAt(r, c) for c in wanted]
    print("\t".join([cell.name for cell in row] + [row[-1].description]))
PY

expected="6 rows; 26 columns
archer.arm	Elven Longbowman	Elf	250	Southeast	
dragon.arm	Red Dragon	Dragon	10000	Northwest	
galley.arm	War Galley	Human	800	West	
knight.arm	Knight	Human	450	East	
miner.arm	Dwarf Miner	Dwarf	300	South	
wraith.arm	Wraith	Undead	1200	9	Kept as stored; the Unit Editor shows no entry"
if ! diff -u <(echo "$expected") "$work/heard"; then
  echo "FAIL: the screen reader heard other texts (- expected, + heard)"
  exit 1
fi
echo "screen reader: the table's $(head -1 "$work/heard") read over AT-SPI"
