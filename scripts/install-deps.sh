#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need.
# Usage: scripts/install-deps.sh [build|test|sources]
#   build:   what building and running ZEMK needs
#   test:    also what the tests need (Xvfb, xdotool, mingw-w64, wine, sox, clang-format,
#            lintian, and emscripten, node and chromium for the browser build), and the
#            Debian source packages that builds from source compile (fetch-debian-sources.sh)
#   sources: only those source packages
set -euo pipefail
mode=${1:-build}
fetch_sources() { "$(dirname "$0")/fetch-debian-sources.sh"; }
if [ "$mode" = sources ]; then fetch_sources; exit; fi

build_pkgs=(build-essential cmake pkg-config libsdl2-dev libadplug-dev
            hershey-fonts-data console-setup-linux libpng-dev zlib1g-dev
            libgtest-dev libgmock-dev libbenchmark-dev dpkg-dev
            libavformat-dev libavcodec-dev libavutil-dev)
test_pkgs=(clang libclang-rt-dev clang-format xvfb xdotool x11-utils libxtst-dev imagemagick sox faketime
           g++-mingw-w64-x86-64 libz-mingw-w64-dev wine wine64 procps emscripten nodejs chromium)
test_pkgs+=(lintian appstream)  # checking the .deb (scripts/check-package.sh)

pkgs=("${build_pkgs[@]}")
if [ "$mode" = test ]; then pkgs+=("${test_pkgs[@]}"); fi

missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  # sudo resets the environment, so the variable goes inside the command it runs.
  apt_get() {
    if [ "$(id -u)" -eq 0 ]; then
      DEBIAN_FRONTEND=noninteractive apt-get "$@"
    else
      sudo env DEBIAN_FRONTEND=noninteractive apt-get "$@"
    fi
  }
  echo "Installing: ${missing[*]}"
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ "$mode" = test ]; then fetch_sources; fi
