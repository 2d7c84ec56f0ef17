#!/usr/bin/env bash
# The ZIP for Windows users as a user gets it (made by the target windows-packages): one folder
# quorvel-VERSION-win64 with exactly the programs, the DLLs they import and the Qt plugins they
# load, all stripped, and the licence, the notices of the software of others and the README in
# CR LF; unpacked, its programs run from there, in a fresh Wine prefix where nothing else
# provides a DLL, and load every DLL of theirs from the folder.
#   zip_test.sh BUILD_DIR SOURCE_DIR VERSION ROSTER WINE     (see packages.sh)
set -uo pipefail
source "$(dirname "$0")/packages.sh"

[ -f "$zip" ] || fatal "no $zip: the target windows-packages makes it"
# One folder at the top, holding the rest.
tops=$(unzip -Z1 "$zip" | cut -d/ -f1 | sort -u)
[ "$tops" = "$package" ] || problem "the ZIP's top: $tops"
unzip -q "$zip" -d "$work/unpacked" || fatal "unzip failed"
folder=$work/unpacked/$package
check_folder "$folder"

start_windows
run_programs "$folder"

[ "$fail" = 0 ] && echo "$package.zip: $(expected_files | wc -l) files, stripped, every import in the package or Windows', every DLL used; the programs run from the unpacked folder"
exit "$fail"
