#!/bin/sh
# Runs a Windows program of the build under Wine, the build's emulator:
#   wine-run.sh WINEPREFIX WINE DLL_FOLDERS PROGRAM [ARGUMENT...]
# in the build's own Wine prefix (made at the first run), with no Wine debug chatter on standard
# error, and with DLL_FOLDERS (Linux folders separated by ':') on the program's DLL search path,
# so that a program linked against the DLLs of Qt and of the C++ runtime finds them where the
# build has them, as an installed program finds them beside itself.
set -eu
prefix=$1 wine=$2 folders=$3
shift 3
winepath=
old_ifs=$IFS
IFS=:
for folder in $folders; do
  [ -n "$folder" ] || continue
  winepath="${winepath:+$winepath;}Z:$(printf '%s' "$folder" | tr / '\\')"
done
IFS=$old_ifs
WINEPREFIX=$prefix WINEDEBUG=-all WINEPATH=$winepath exec "$wine" "$@"
