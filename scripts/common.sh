# Shared by ./run and ./test: install the Debian packages the build needs, and build a preset.
# Sourced, not run.

# Everything the project builds, tests and runs with, as Debian package names.
QUORVEL_PACKAGES=(
  cmake ninja-build g++ pkg-config
  libgtest-dev nlohmann-json3-dev
  qt6-base-dev libgl-dev fonts-dejavu-core fonts-liberation2
  libmuparser-dev
  desktop-file-utils appstream libxml2-utils dpkg-dev groff-base lintian xvfb xdotool
  dbus-daemon dbus-bin at-spi2-core python3-pyatspi
  libbenchmark-dev hyperfine time liburing-dev
  clang libclang-rt-14-dev clang-format strace util-linux acl attr
  fuse3 fusefat exfat-fuse exfatprogs ntfs-3g dosfstools e2fsprogs
  nodejs python3
)
# NodeSource's nodejs brings its own npm; Debian's needs Debian's npm package.
command -v npm >/dev/null || QUORVEL_PACKAGES+=(npm)
# What the Windows build adds (./test --windows only): the mingw-w64 cross compiler with POSIX
# threads, its Windows headers and libraries, Wine to run the tests, GoogleTest's sources
# (/usr/src/googletest), built for Windows there, the compiler of quorvel-arm for Linux,
# which the Windows tests compare quorvel-arm.exe with. Qt and muparser for Windows are built
# from Debian's source packages (dpkg-dev unpacks them) of the versions installed here: Qt's
# build runs Debian's own moc, rcc and uic. The packages for Windows users: NSIS (makensis)
# makes the installer; their tests unpack the ZIP (unzip) and show the programs' windows on an
# X server of their own (xvfb), where they find them by their titles (xdotool).
QUORVEL_WINDOWS_PACKAGES=(
  cmake ninja-build g++
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev wine64 googletest
  dpkg-dev xz-utils qt6-base-dev qt6-base-dev-tools libmuparser-dev fonts-liberation2
  nsis unzip xvfb xdotool
)
# What the benchmarks of the Windows programs under Wine add (bench/windows-startup,
# bench/windows-roster-open): hyperfine for the times, GNU time beside the programs' own peak
# memory, and Xvfb for Qt's windows platform drawing through Wine's X11 driver.
QUORVEL_WINDOWS_BENCH_PACKAGES=(hyperfine time xvfb)

# Installs whatever of the packages is missing (through sudo when not root); silent when none is.
# The packages are QUORVEL_PACKAGES, or those of the array named as the argument.
quorvel_install_packages() {
  local -n wanted=${1:-QUORVEL_PACKAGES}
  local missing=() pkg
  for pkg in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

# Installs the npm packages package-lock.json names (the Kaitai Struct compiler and runtime) into
# node_modules/, exactly as locked, when they are missing or the lock file changed since.
quorvel_install_node_modules() {
  [ node_modules/.package-lock.json -nt package-lock.json ] && return 0
  npm ci --no-audit --no-fund --loglevel=error
}

# Configures the preset (a second or so; it also brings a build folder made before a preset's
# option existed up to date) and builds what is stale, then the extra targets named. The cache
# options in the array QUORVEL_CONFIGURE_OPTIONS, when the caller set it, are passed too.
quorvel_build() {
  local preset=$1 dir=$2 target
  shift 2
  cmake --preset "$preset" ${QUORVEL_CONFIGURE_OPTIONS[@]+"${QUORVEL_CONFIGURE_OPTIONS[@]}"} >/dev/null
  cmake --build --preset "$preset"
  for target in "$@"; do
    cmake --build "$dir" --target "$target"
  done
}

# Checks that every C++ source and header git tracks (every one in the tree, when this is no git
# checkout) is formatted as .clang-format says. Lists the files that are not, with the command
# that formats them, and fails.
quorvel_check_format() {
  local listed=() files=() unformatted=() file report
  if command -v git >/dev/null && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -d '' listed < <(git ls-files -z -- '*.cpp' '*.h')
  else
    mapfile -d '' listed < <(find . -type d \( -name .git -o -name node_modules -o -name 'build*' \) \
      -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -printf '%P\0' | sort -z)
  fi
  # A tracked file deleted but not yet committed is no file to check.
  for file in "${listed[@]}"; do
    if [ -f "$file" ]; then files+=("$file"); fi
  done
  if [ ${#files[@]} -eq 0 ]; then return 0; fi
  # One run over every file; each place it would change is a "FILE:LINE:COLUMN: error: ..." line.
  if report=$(clang-format --dry-run -Werror "${files[@]}" 2>&1); then return 0; fi
  mapfile -t unformatted < <(sed -n \
    's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' <<<"$report" | sort -u)
  if [ ${#unformatted[@]} -eq 0 ]; then
    printf 'clang-format failed:\n%s\n' "$report" >&2
    return 1
  fi
  local command
  printf -v command ' %q' "${unformatted[@]}"
  {
    echo "These files are not formatted as .clang-format says:"
    printf '  %s\n' "${unformatted[@]}"
    echo "Format them with:"
    echo "  clang-format -i$command"
  } >&2
  return 1
}
