# Shared by bench/windows-startup and bench/windows-roster-open: the Windows build and the Wine
# environment they run its programs in. Sourced from the project's root, not run.
source scripts/common.sh
source scripts/windows-libraries.sh

# Installs what is missing and builds the targets named for Windows in build-windows/, with the
# windows preset as ./test --windows configures it. Sets windows_build to the folder.
quorvel_bench_windows_build() {
  quorvel_install_packages QUORVEL_WINDOWS_PACKAGES
  quorvel_install_packages QUORVEL_WINDOWS_BENCH_PACKAGES
  qt_windows=$(quorvel_qt_windows)
  muparser_windows=$(quorvel_muparser_windows)
  windows_build=$PWD/build-windows
  cmake --preset windows "-DQUORVEL_WINDOWS_PREFIXES=$qt_windows;$muparser_windows" >/dev/null
  cmake --build "$windows_build" --target "$@"
}

# Exports the environment of every run, after quorvel_bench_windows_build: the bench's own Wine
# prefix (build-windows/bench/wine, made here once), no debug chatter, and the DLLs of the C++
# runtime, Qt and muparser on the search path (the folders cmake/mingw-w64-x86_64.cmake gives
# the tests). Sets wine and wineserver to the programs.
quorvel_bench_wine_environment() {
  # Debian keeps wine64 out of PATH, in /usr/lib/wine, and its wineserver there is a wrapper
  # that adds -p0 to every command: wineserver64 itself is called.
  wine=$(PATH=$PATH:/usr/lib/wine command -v wine64)
  wineserver=$(PATH=/usr/lib/wine:$PATH command -v wineserver64 || command -v wineserver)
  export WINEPREFIX=$PWD/build-windows/bench/wine WINEDEBUG=-all
  local dll_dirs=(/usr/lib/gcc/x86_64-w64-mingw32/*-posix /usr/x86_64-w64-mingw32/lib
    "$qt_windows/bin" "$muparser_windows/bin")
  WINEPATH=$(printf 'Z:%s;' "${dll_dirs[@]}" | tr / '\\')
  export WINEPATH=${WINEPATH%;}
  # Qt's offscreen platform has no fonts of its own on Windows: it takes Debian's, as the tests'.
  export WINEQT_QPA_FONTDIR=Z:/usr/share/fonts/truetype/liberation2
  # Qt under Wine reads no QT_* variable of Linux, only WINEQT_* ones, given per run.
  unset WINEQT_QPA_PLATFORM DISPLAY
  # The prefix is made once (wineboot), without Wine's offers to install Mono and Gecko.
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Making the Wine prefix ${WINEPREFIX#"$PWD"/} (once)"
    mkdir -p "$WINEPREFIX"
    WINEDLLOVERRIDES="mscoree,mshtml=" "$wine" wineboot --init 2>/dev/null
    "$wineserver" -w
  fi
}

# Copies the Windows programs named (paths of .exe files) into FOLDER, stripped of their debug
# information, as the packages ship them (CPACK_STRIP_FILES). Under Wine the DWARF sections of
# an unstripped mingw-w64 program count in its working set, it seems because its sections are
# aligned on 512 bytes in the file, not on pages, and so are read in rather than mapped:
# stripping took 10.4 MB off the peak working set of the editor's start-up program and 4.2 MB
# off the floor's, which made their ratio 1.01x instead of 1.10x.
quorvel_bench_stripped_copies() {
  local folder=$1 program
  shift
  for program in "$@"; do
    x86_64-w64-mingw32-strip -o "$folder/$(basename "$program")" "$program"
  done
}

# Ends the prefix's wineserver, and every Windows process of the prefix with it, and waits for
# it to be gone. Only this prefix's: other builds' Wine is left alone.
quorvel_bench_stop_wine() {
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w 2>/dev/null || true
}

# Starts a wineserver that stays (wineserver -p) and Wine's services with it: "warm" Wine.
quorvel_bench_warm_wine() {
  quorvel_bench_stop_wine
  "$wineserver" -p
  "$wine" cmd /c exit
}

quorvel_bench_windows_machine() {
  echo "nproc: $(nproc)"
  lscpu | sed -n 's/^\(Model name\|CPU(s)\|Thread(s) per core\):\s*/\1: /p'
  free -h | head -n 2
  echo "kernel: $(uname -srm)"
  echo "Wine: $("$wine" --version)"
  echo "mingw-w64 g++: $(x86_64-w64-mingw32-g++-posix --version | head -n1)"
  echo "Qt for Windows: $(basename "$qt_windows")"
  echo "hyperfine: $(hyperfine --version)"
}
