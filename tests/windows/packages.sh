# What zip_test.sh and installer_test.sh share, sourced by each. Their arguments:
#   SCRIPT BUILD_DIR SOURCE_DIR VERSION ROSTER WINE
# BUILD_DIR holds the packages (the target windows-packages made them), ROSTER is 1 when the
# build makes quorvel-roster (the packages then hold it) and 0 when not, and WINE is Wine's
# loader.
#
# Every Windows program here runs in a Wine prefix of the test's own, made fresh, in an
# environment of nothing but what Wine needs: no WINEPATH, unlike the build's own runs
# (cmake/wine-run.sh), so a program finds a DLL where Windows would, beside it, or not at all.
# Windows are shown on an X server of the test's own (Xvfb), where they are found by their
# titles (xdotool). Wine's menu builder is off, so that no shortcut the installer makes reaches
# the desktop of the machine that runs the test.
if [ $# -ne 5 ]; then
  echo "usage: $(basename "$0") BUILD_DIR SOURCE_DIR VERSION ROSTER WINE" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
version=$3 roster=$4 wine=$5
wineserver=$(dirname "$wine")/wineserver
package=quorvel-$version-win64
zip=$build/$package.zip
setup=$build/$package-setup.exe

fail=0
problem() { echo "FAIL: $*"; fail=1; }
fatal() {
  echo "FAIL: $*"
  exit 1
}

work=$(mktemp -d)
prefix=$work/wine
display_pid=
finish() {
  [ -d "$prefix" ] && run_env "$wineserver" -k 2>/dev/null
  [ -n "$display_pid" ] && kill "$display_pid" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

# run_env COMMAND...: COMMAND in the test's environment for Wine.
run_env() {
  env -i PATH=/usr/bin:/bin HOME="$work/home" DISPLAY="${display:-}" WINEPREFIX="$prefix" \
    WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d" "$@"
}
# on_windows PROGRAM [ARGUMENT...]: a Windows program (a path, Linux or Windows, or a program of
# Wine's own such as reg) under Wine; returns when it ends.
on_windows() { run_env "$wine" "$@"; }
# The prefix's every process ended and its registry written to its files.
settle() { run_env "$wineserver" -w; }

# A new prefix, and an X server on a display no other uses (-displayfd: the server picks it).
start_windows() {
  mkdir -p "$work/home"
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$work/display" >/dev/null 2>&1 &
  display_pid=$!
  until [ -s "$work/display" ]; do
    kill -0 "$display_pid" 2>/dev/null || fatal "Xvfb did not start"
    sleep 0.2
  done
  display=:$(head -n1 "$work/display")
  on_windows wineboot -i >/dev/null 2>&1 || fatal "wineboot could not make the prefix"
  settle
}

# The Windows path of a Linux one.
windows_path() { on_windows winepath -w "$1" | tr -d '\r'; }

# The files a package holds, one a line, sorted.
expected_files() {
  local files=(LICENSE.txt README.txt THIRD-PARTY-NOTICES.txt
    quorvel-unit-editor.exe quorvel-arm.exe
    Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll
    libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  if [ "$roster" = 1 ]; then files+=(quorvel-roster.exe libmuparser.dll); fi
  printf '%s\n' "${files[@]}" | sort
}

# The DLLs of Windows itself (10 and later) that the programs and the packaged DLLs import.
windows_dll() {
  case $1 in
    advapi32.dll | authz.dll | comdlg32.dll | d3d9.dll | d3d11.dll | dwmapi.dll | dxgi.dll | \
      gdi32.dll | imm32.dll | kernel32.dll | mpr.dll | msvcrt.dll | netapi32.dll | ole32.dll | \
      oleaut32.dll | shcore.dll | shell32.dll | shlwapi.dll | user32.dll | userenv.dll | \
      uxtheme.dll | version.dll | winmm.dll | ws2_32.dll | wtsapi32.dll | \
      api-ms-win-core-synch-l1-2-0.dll | api-ms-win-core-winrt-l1-1-0.dll | \
      api-ms-win-core-winrt-string-l1-1-0.dll) return 0 ;;
    *) return 1 ;;
  esac
}

# The DLLs a program or DLL imports, in lower case.
imports_of() {
  x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z' | sort -u
}

# check_folder FOLDER: the package's files as they are in FOLDER.
check_folder() {
  local folder=$1 file
  local listed
  listed=$(cd "$folder" && find . -type f -printf '%P\n' | sort)
  [ "$listed" = "$(expected_files)" ] ||
    problem "the package holds:"$'\n'"$listed"$'\n'"not:"$'\n'"$(expected_files)"
  local dirs
  dirs=$(cd "$folder" && find . -mindepth 1 -type d -printf '%P\n' | sort | tr '\n' ' ')
  [ "$dirs" = "platforms styles " ] || problem "the package's folders: $dirs"

  # Stripped: no symbol table and no debug sections. (Each output is read whole, then searched:
  # a grep -q that stopped reading would fail the pipe under pipefail.)
  local modules=() sections symbols
  mapfile -t modules < <(cd "$folder" && find . -type f \( -name '*.exe' -o -name '*.dll' \) -printf '%P\n' | sort)
  for file in "${modules[@]}"; do
    sections=$(x86_64-w64-mingw32-objdump -h "$folder/$file")
    grep -q '\.debug' <<<"$sections" && problem "$file has debug sections"
    symbols=$(x86_64-w64-mingw32-objdump -t "$folder/$file")
    grep -qx 'no symbols' <<<"$symbols" || problem "$file has a symbol table"
  done

  # Every DLL that a packaged program or DLL imports is in the package's folder, where Windows
  # looks first, or is one of Windows' own; and every DLL there is imported by one of them. (The
  # plugins in platforms\ and styles\ are loaded by Qt, not imported: the runs show them loaded.)
  local top=() dll
  mapfile -t top < <(cd "$folder" && find . -maxdepth 1 -type f -name '*.dll' -printf '%P\n' | tr 'A-Z' 'a-z' | sort)
  local -A packaged=() imported=()
  for dll in "${top[@]}"; do packaged[$dll]=1; done
  for file in "${modules[@]}"; do
    for dll in $(imports_of "$folder/$file"); do
      if [ -n "${packaged[$dll]:-}" ]; then
        imported[$dll]=1
      elif ! windows_dll "$dll"; then
        problem "$file imports $dll, which is neither in the package nor a DLL of Windows"
      fi
    done
  done
  for dll in "${top[@]}"; do
    [ -n "${imported[$dll]:-}" ] || problem "$dll is in the package, but nothing in it imports it"
  done

  # Text files for Windows: every line ends in CR LF.
  for file in LICENSE.txt README.txt THIRD-PARTY-NOTICES.txt; do
    [ -s "$folder/$file" ] || { problem "$file is empty"; continue; }
    local lines crlf
    lines=$(wc -l <"$folder/$file")
    crlf=$(grep -c $'\r$' "$folder/$file")
    [ "$lines" = "$crlf" ] || problem "$file: $crlf of $lines lines end in CR LF"
  done
  grep -q "MIT License" "$folder/LICENSE.txt" || problem "LICENSE.txt is not the licence"
  local readme=$folder/README.txt
  grep -q "version $version" "$readme" || problem "README.txt names no version $version"
  grep -q 'quorvel-unit-editor.exe' "$readme" || problem "README.txt says nothing of the editor"
  grep -q 'quorvel-roster.exe' "$readme" || problem "README.txt says nothing of the roster"
  grep -q 'quorvel-arm set units\\\*.arm' "$readme" || problem "README.txt has no Windows paths"
  check_notices "$folder/THIRD-PARTY-NOTICES.txt" "${modules[@]}"
}

# check_notices FILE MODULE...: the notices name every DLL of the package and where Qt's source
# is and how it was built (as scripts/windows-libraries.sh builds it), and hold the LGPL and the
# GPL, version 3.
check_notices() {
  local notices=$1 file
  shift
  for file in "$@"; do
    case $file in
      *.dll) grep -qF "$(basename "$file")" "$notices" || problem "THIRD-PARTY-NOTICES.txt does not name $file" ;;
    esac
  done
  local text
  text=$(tr -d '\r' <"$notices")
  grep -q '^                   GNU LESSER GENERAL PUBLIC LICENSE$' <<<"$text" &&
    grep -q '^                    GNU GENERAL PUBLIC LICENSE$' <<<"$text" &&
    [ "$(grep -c '^                       Version 3, 29 June 2007$' <<<"$text")" = 2 ] ||
    problem "THIRD-PARTY-NOTICES.txt lacks the text of the LGPL or of the GPL, version 3"
  (
    source "$source_dir/scripts/windows-libraries.sh"
    qt=$(quorvel_qt_windows_version) || exit 1
    flat=$(tr '\n' ' ' <<<"$text")
    grep -qF "source package $QUORVEL_QT_SOURCE, version $qt:" <<<"$flat" ||
      { echo "FAIL: THIRD-PARTY-NOTICES.txt does not name the source qt6-base $qt"; exit 1; }
    for option in "${QUORVEL_QT_OPTIONS[@]}" "${QUORVEL_QT_HOST_OPTIONS[@]}"; do
      grep -qxF -- "    $option" <<<"$text" ||
        { echo "FAIL: THIRD-PARTY-NOTICES.txt does not list Qt's option $option"; exit 1; }
    done
  ) || fail=1
  if [ "$roster" = 1 ]; then
    grep -q 'Copyright 2020 Ingo Berg' <<<"$text" || problem "THIRD-PARTY-NOTICES.txt lacks muparser's licence"
  else
    grep -qi 'muparser' <<<"$text" && problem "THIRD-PARTY-NOTICES.txt names muparser, which is not in the package"
  fi
}

# answers FOLDER: the programs of FOLDER answer --version (and the editor --help) on standard
# output, which the window programs have too when it is redirected. quorvel-arm writes its
# bytes as they are; the window programs' output is text, whose lines end in CR LF on Windows.
answers() {
  local folder=$1 got
  got=$(cd "$folder" && on_windows ./quorvel-arm.exe --version 2>&1)
  [ "$got" = "quorvel-arm $version" ] || problem "quorvel-arm.exe --version: '$got'"
  got=$(cd "$folder" && on_windows ./quorvel-unit-editor.exe --version 2>&1)
  [ "$got" = "quorvel-unit-editor $version"$'\r' ] || problem "quorvel-unit-editor.exe --version: '$got'"
  got=$(cd "$folder" && on_windows ./quorvel-unit-editor.exe --help 2>&1 | head -n1)
  [ "$got" = "Usage: quorvel-unit-editor [FILE.arm]"$'\r' ] || problem "quorvel-unit-editor.exe --help: '$got'"
  if [ "$roster" = 1 ]; then
    got=$(cd "$folder" && on_windows ./quorvel-roster.exe --version 2>&1)
    [ "$got" = "Quorvel Roster $version"$'\r' ] || problem "quorvel-roster.exe --version: '$got'"
  fi
}

# The DLLs that the window runs loaded, a Windows path a line (see window).
loaded=$work/loaded

# window FOLDER PROGRAM TITLE [ARGUMENT...]: PROGRAM of FOLDER started on the test's display,
# with Wine's trace of the modules it loads. The first windows it shows must be one titled
# TITLE (an extended regular expression) and no other, such as Qt's box that says it found no
# platform plugin, which waits for a click. Then it is asked to close as Windows asks (taskkill:
# WM_CLOSE); it must end with status 0, and every module it loaded from a file, every one that
# is no part of Wine, must be from FOLDER. Those modules are added to $loaded.
window() {
  local folder=$1 program=$2 title=$3
  shift 3
  local log=$work/$program.log
  (cd "$folder" && run_env WINEDEBUG=-all,+loaddll "$wine" "./$program" "$@" >"$log" 2>&1
    echo $? >"$log.status") &
  local pid=$! shown=
  until shown=$(DISPLAY=$display xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null) &&
    [ -n "$shown" ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      problem "$program ended (status $(cat "$log.status")) before a window '$title' showed" \
        "$(grep -v ':loaddll:' "$log" | tail -n 5)"
      return
    fi
    sleep 0.5
  done
  if grep -qvE "$title" <<<"$shown"; then
    problem "$program showed the windows '$(tr '\n' '|' <<<"$shown")', not one '$title'"
    run_env "$wineserver" -k
    wait "$pid"
    return
  fi
  on_windows taskkill /im "$program" >/dev/null
  wait "$pid"
  local status
  status=$(cat "$log.status")
  [ "$status" = 0 ] || problem "$program, asked to close, ended with status $status"
  local windows_folder
  windows_folder=$(windows_path "$folder" | tr 'A-Z' 'a-z')
  local native=() module
  mapfile -t native < <(sed -n 's/.*:loaddll:.* Loaded L"\(.*\)" at .*: native$/\1/p' "$log" |
    sed 's/\\\\/\\/g' | tr 'A-Z' 'a-z' | sort -u)
  [ ${#native[@]} -gt 0 ] || problem "$program: Wine's trace shows no module loaded"
  for module in "${native[@]}"; do
    case $module in
      "$windows_folder"\\*) echo "${module#"$windows_folder"\\}" >>"$loaded" ;;
      *) problem "$program loaded $module, from outside $windows_folder" ;;
    esac
  done
}

# all_loaded: every DLL of the package, its plugins among them, was loaded by one of the runs:
# none is there for nothing.
all_loaded() {
  local dll
  for dll in $(expected_files | grep '\.dll$' | tr 'A-Z' 'a-z' | tr / '\\'); do
    grep -qxF "$dll" "$loaded" || problem "no program loaded $dll"
  done
  rm -f "$loaded"
}

# run_programs FOLDER: every program of FOLDER, as a user starts them from there.
run_programs() {
  local folder=$1
  answers "$folder"
  window "$folder" quorvel-unit-editor.exe '^New Unit - Quorvel Unit Editor$'
  if [ "$roster" = 1 ]; then
    mkdir -p "$work/units"
    cp "$source_dir"/examples/*.arm "$work/units/"
    window "$folder" quorvel-roster.exe ' - Quorvel Roster$' "$(windows_path "$work/units")"
  fi
  all_loaded
}
