#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if any is missing.
set -euo pipefail

packages=(cmake ninja-build g++ libncurses-dev libgtest-dev libgmock-dev tmux libasound2-dev python3
  dpkg-dev file lintian man-db desktop-file-utils gettext
  libsdl2-dev libx11-dev console-data xvfb xdotool imagemagick x11-apps x11-utils x11-xkb-utils openbox)
# strace holds a save half way in an end-to-end test.
packages+=(strace)
# dialog is the benchmark's yardstick for start-up time and memory.
packages+=(dialog)
# libchafa draws the start-up pictures, zlib packs kitty images; xterm shows them as sixels in a test.
packages+=(libchafa-dev zlib1g-dev pkgconf xterm fonts-dejavu-core)
[ "${1:-}" = "--with-clang" ] && packages+=(clang libclang-rt-14-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "Please install these Debian packages as root: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
