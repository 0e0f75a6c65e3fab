#!/usr/bin/env bash
# One entry point for a fresh Debian 12 machine:
#   scripts/pelarin.sh run    install missing packages, build, start Pelarin
#   scripts/pelarin.sh test   install missing packages, build, run every test
#   scripts/pelarin.sh build  install missing packages and build only
# Runs as root or through sudo (only the package installation needs it).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PELARIN_BUILD_DIR:-$here/build}"
mode="${1:-run}"

packages=(qt6-base-dev libqt6sql6-sqlite qt6-qpa-plugins libsqlite3-dev libzip-dev libxlsxwriter-dev
          libsodium-dev qt6-translations-l10n cmake g++ ninja-build ccache pkg-config poppler-utils)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

build_all() {
  # The compiler cache lives outside the clone so fresh clones reuse it.
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/pelarin-ccache}"
  export CCACHE_BASEDIR="$here"
  export CCACHE_NOHASHDIR=1
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j"$(nproc)"
}

install_missing
build_all
case "$mode" in
  build) echo "Program folder: $build/bin" ;;
  test)
    cd "$build"
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
    ;;
  run)
    if [ -x "$build/bin/Pelarin" ]; then
      cd "$build/bin" && exec ./Pelarin
    else
      echo "Built the program folder $build/bin (the main window is not part of this build yet)."
    fi
    ;;
  *) echo "usage: $0 run|test|build" >&2; exit 2 ;;
esac
