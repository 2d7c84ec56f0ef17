# Shared by ./run and ./test: install the Debian packages the build needs, and build a preset.
# Sourced, not run.

# Everything the project builds, tests and runs with, as Debian package names.
QUORVEL_PACKAGES=(
  cmake ninja-build g++ pkg-config
  libgtest-dev nlohmann-json3-dev
  qt6-base-dev libgl-dev fonts-dejavu-core fonts-liberation2
  qt6-charts-dev libqt6opengl6-dev
  desktop-file-utils appstream libxml2-utils dpkg-dev groff-base lintian xvfb xdotool
  dbus-daemon dbus-bin at-spi2-core python3-pyatspi
  libbenchmark-dev hyperfine time
  clang libclang-rt-14-dev strace util-linux acl attr
  nodejs python3
)
# NodeSource's nodejs brings its own npm; Debian's needs Debian's npm package.
command -v npm >/dev/null || QUORVEL_PACKAGES+=(npm)

# Installs whatever of the packages is missing (through sudo when not root); silent when none is.
quorvel_install_packages() {
  local missing=() pkg
  for pkg in "${QUORVEL_PACKAGES[@]}"; do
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
# option existed up to date) and builds what is stale, then the extra targets named.
quorvel_build() {
  local preset=$1 dir=$2 target
  shift 2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  for target in "$@"; do
    cmake --build "$dir" --target "$target"
  done
}
