# Qt and muparser for Windows, built from Debian's own source packages with the mingw-w64 cross
# compilers and cached outside the source tree, so that a second build of the project reuses
# them. Sourced by ./test; run alone it builds both and prints their install prefixes:
#   scripts/windows-libraries.sh
#
# The cache is ${XDG_CACHE_HOME:-~/.cache}/quorvel/windows/, one folder per library, version and
# set of options (NAME-VERSION-HASH), holding only what was installed: a build that fails or is
# stopped leaves no folder behind that a later build could take for a finished one.

# The Qt of this build: the same source package as the Linux Qt (qt6-base-dev), because the
# Windows build runs Debian's moc, rcc and uic (qt6-base-dev-tools), which must be of its version.
QUORVEL_QT_SOURCE=qt6-base
QUORVEL_MUPARSER_SOURCE=muparser

# Only what the programs use: Core, Gui, Widgets and Test, the Windows platform and style
# plugins, and the PNG image format of the icons. Every 3rd-party library is Qt's own
# bundled copy (there are none for mingw-w64 in Debian); the Wacom tablet support is not in
# Debian's repacked sources.
QUORVEL_QT_OPTIONS=(
  -DBUILD_SHARED_LIBS=ON -DCMAKE_BUILD_TYPE=Release
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
  -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF -DFEATURE_opengl=OFF -DFEATURE_tabletevent=OFF
  -DFEATURE_dynamicgl=OFF -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF -DFEATURE_jpeg=OFF
  -DFEATURE_gif=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_libb2=OFF
  -DFEATURE_system_textmarkdownreader=OFF
)
# The host tools this Qt runs while it builds, and that a build against it runs: Debian's own.
QUORVEL_QT_HOST_OPTIONS=(-DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)
QUORVEL_MUPARSER_OPTIONS=(
  -DBUILD_SHARED_LIBS=ON -DCMAKE_BUILD_TYPE=Release -DENABLE_SAMPLES=OFF -DENABLE_OPENMP=OFF
  -DENABLE_WIDE_CHAR=OFF
)

quorvel_windows_cache() {
  echo "${XDG_CACHE_HOME:-$HOME/.cache}/quorvel/windows"
}

# The version of an installed Debian package, or nothing.
quorvel_installed_version() {
  dpkg-query -W -f='${Version}' "$1" 2>/dev/null || true
}

# Downloads and unpacks Debian's source package NAME at VERSION into DIR/NAME (replacing what was
# there), through an apt configuration of its own in DIR/apt: a deb-src entry for the archive and
# suite the system's own lists name, its own lists and cache, the system's left alone.
quorvel_debian_source() {
  local name=$1 version=$2 dir=$3 apt=$3/apt
  mkdir -p "$apt/sources" "$apt/lists/partial" "$apt/cache/archives/partial"
  local uri=http://deb.debian.org/debian suite=bookworm
  local system_uri
  system_uri=$(grep -rhoE 'https?://[^ ]*debian/?( |$)' /etc/apt/sources.list /etc/apt/sources.list.d 2>/dev/null |
    head -n1 | tr -d ' ') || true
  [ -n "$system_uri" ] && uri=${system_uri%/}
  [ -r /etc/os-release ] && suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-$suite}")
  echo "deb-src $uri $suite main" >"$apt/sources/debian-src.list"
  local options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt/sources"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache")
  # apt downloads as its own user, who may not enter a cache folder of root's: as root, as root.
  [ "$(id -u)" -ne 0 ] || options+=(-o APT::Sandbox::User=root)
  apt-get "${options[@]}" -qq update
  rm -rf "${dir:?}/$name" "$dir/download"
  mkdir -p "$dir/download"
  (cd "$dir/download" && apt-get "${options[@]}" -qq source --download-only "$name=$version")
  dpkg-source --no-check -x "$dir/download/"*.dsc "$dir/$name" >/dev/null
  rm -rf "$dir/download"
}

# A short hash of the lines given, naming a set of options in the cache's folder names.
quorvel_options_hash() {
  printf '%s\n' "$@" | sha256sum | cut -c1-12
}

# The folder in the cache of NAME at VERSION built with the CMake options given.
quorvel_windows_library_prefix() {
  local name=$1 version=$2
  shift 2
  local key
  key=$(quorvel_options_hash "$@" "$(x86_64-w64-mingw32-g++-posix --version | head -n1)")
  echo "$(quorvel_windows_cache)/$name-${version//[:+~]/_}-$key"
}

# Builds Debian's source package NAME at VERSION with CMake for Windows into the cache, unless
# it is there already, and prints the install prefix. The arguments after the version are the
# CMake options; they and the cross compiler's version are the key of its folder in the cache.
quorvel_build_windows_library() {
  local name=$1 version=$2
  shift 2
  local toolchain=$PWD/cmake/mingw-w64-x86_64.cmake
  local cache prefix
  cache=$(quorvel_windows_cache)
  prefix=$(quorvel_windows_library_prefix "$name" "$version" "$@")
  if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    return 0
  fi
  local work=$cache/work/$name
  local started=$SECONDS
  {
    echo "Building $name $version for Windows into $prefix (once; later builds reuse it)"
    rm -rf "$work" "$prefix"
    mkdir -p "$work"
    quorvel_debian_source "$name" "$version" "$work"
    cmake -S "$work/$name" -B "$work/build" -G Ninja -Wno-dev \
      "-DCMAKE_TOOLCHAIN_FILE=$toolchain" "-DCMAKE_INSTALL_PREFIX=$prefix" "$@" >"$work/configure.log" ||
      { tail -n 40 "$work/configure.log"; return 1; }
    cmake --build "$work/build"
    cmake --install "$work/build" >/dev/null
    echo "$name $version: built in $((SECONDS - started)) s, $(du -sh "$prefix" | cut -f1) installed"
  } >&2
  touch "$prefix/.complete"
  rm -rf "$work"
  echo "$prefix"
}

# The version of Debian's qt6-base that Qt for Windows is built from: that of the Qt installed
# here, whose host tools it runs (qt6-base-dev and qt6-base-dev-tools of one version).
quorvel_qt_windows_version() {
  local version
  version=$(quorvel_installed_version qt6-base-dev-tools)
  if [ -z "$version" ] || [ "$version" != "$(quorvel_installed_version qt6-base-dev)" ]; then
    echo "Qt for Windows needs qt6-base-dev and qt6-base-dev-tools of one version installed" >&2
    return 1
  fi
  echo "$version"
}

# Qt for Windows; prints its prefix.
quorvel_qt_windows() {
  local version
  version=$(quorvel_qt_windows_version) || return 1
  quorvel_build_windows_library "$QUORVEL_QT_SOURCE" "$version" "${QUORVEL_QT_OPTIONS[@]}" \
    "${QUORVEL_QT_HOST_OPTIONS[@]}"
}

# The version of Debian's muparser that muparser for Windows is built from: that of the
# libmuparser-dev Linux builds with.
quorvel_muparser_windows_version() {
  local version
  version=$(dpkg-query -W -f='${source:Version}' libmuparser-dev 2>/dev/null || true)
  [ -n "$version" ] || { echo "muparser for Windows needs libmuparser-dev installed" >&2; return 1; }
  echo "$version"
}

# muparser for Windows; prints its prefix.
quorvel_muparser_windows() {
  local version
  version=$(quorvel_muparser_windows_version) || return 1
  quorvel_build_windows_library "$QUORVEL_MUPARSER_SOURCE" "$version" "${QUORVEL_MUPARSER_OPTIONS[@]}"
}

# What the Windows packages say of the libraries in them (THIRD-PARTY-NOTICES.txt): each
# library's Debian source package and version and the CMake options it was built with, as cache
# options of the project's build, one a line.
quorvel_windows_source_options() {
  local qt muparser
  qt=$(quorvel_qt_windows_version) || return 1
  muparser=$(quorvel_muparser_windows_version) || return 1
  local IFS=';'
  echo "-DQUORVEL_QT_WINDOWS_SOURCE=$QUORVEL_QT_SOURCE $qt"
  echo "-DQUORVEL_QT_WINDOWS_OPTIONS=${QUORVEL_QT_OPTIONS[*]};${QUORVEL_QT_HOST_OPTIONS[*]}"
  echo "-DQUORVEL_MUPARSER_WINDOWS_SOURCE=$QUORVEL_MUPARSER_SOURCE $muparser"
  echo "-DQUORVEL_MUPARSER_WINDOWS_OPTIONS=${QUORVEL_MUPARSER_OPTIONS[*]}"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  cd "$(dirname "$0")/.."
  quorvel_qt_windows
  quorvel_muparser_windows
fi
