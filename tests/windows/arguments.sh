# The arguments every script of the Windows suite takes, sourced by each:
#   SCRIPT EXAMPLES_DIR LINUX_PROGRAM WINDOWS_COMMAND...
# Sets `examples`, `linux` (quorvel-arm for Linux) and the array `windows` (the Windows program
# with what runs it: Wine, as the build's emulator), or exits saying what is missing.
if [ $# -lt 3 ]; then
  echo "usage: $(basename "$0") EXAMPLES_DIR LINUX_PROGRAM WINDOWS_COMMAND..." >&2
  exit 2
fi
examples=$1 linux=$2
shift 2
windows=("$@")
if [ ! -x "$linux" ]; then
  echo "FAIL: no Linux quorvel-arm at '$linux' (./test --windows builds one in build-windows/host)" >&2
  exit 1
fi
