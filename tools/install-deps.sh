#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if any is missing.
set -euo pipefail

packages=(cmake ninja-build g++ libncurses-dev libgtest-dev libgmock-dev tmux libasound2-dev python3
  dpkg-dev file lintian man-db desktop-file-utils appstream gettext
  libsdl2-dev libx11-dev console-data xvfb xdotool imagemagick x11-apps x11-utils x11-xkb-utils openbox)
# strace holds a save half way in an end-to-end test.
packages+=(strace)
# dialog is the benchmark's yardstick for start-up time and memory.
packages+=(dialog)
# libchafa draws the start-up pictures, zlib packs kitty images; xterm shows them as sixels in a test.
packages+=(libchafa-dev zlib1g-dev pkgconf xterm fonts-dejavu-core)
web=0
bench=0
for arg in "$@"; do
  case "$arg" in
    --with-clang) packages+=(clang libclang-rt-14-dev) ;;
    # The pictures' tests in more real graphics terminals: mlterm and Konsole
    # as sixels, kitty in its own protocol. Konsole brings KDE's libraries,
    # which a player who only builds the game has no use for.
    --with-terminals) packages+=(mlterm konsole kitty) ;;
    # The browser build and its tests: Emscripten, esbuild for the page's
    # code, and the three engines the npm drivers drive, none of which
    # downloads a browser of its own: Chromium, Firefox ESR, and WebKitGTK's
    # WebDriver with the MiniBrowser that libwebkit2gtk ships.
    --with-web) web=1; packages+=(emscripten esbuild chromium firefox-esr webkit2gtk-driver libwebkit2gtk-4.1-0) ;;
    # What tools/bench.py --web measures the browser game beside: js-dos.
    --with-bench) web=1; bench=1; packages+=(emscripten esbuild chromium) ;;
  esac
done
# Node.js may come from elsewhere with an npm of its own; Debian's would clash with it.
[ $web -eq 1 ] && ! command -v npm >/dev/null 2>&1 && packages+=(npm)

# The npm packages of a folder, at the versions its lock file pins, once
# per lock file: the browser drivers for the tests, js-dos for the benchmark.
install_npm_in() {
  local dir
  dir="$(cd "$(dirname "$0")/../$1" && pwd)"
  # The lock file beside node_modules says what was installed from it.
  if ! cmp -s "$dir/package-lock.json" "$dir/node_modules/.installed-lock.json" 2>/dev/null; then
    echo "Installing the npm packages of $1" >&2
    (cd "$dir" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null &&
      cp package-lock.json node_modules/.installed-lock.json)
  fi
}
install_npm() {
  [ $web -eq 1 ] || return 0
  install_npm_in tests/platform/web
  [ $bench -eq 1 ] || return 0
  install_npm_in tools/bench-web
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  install_npm
  exit 0
fi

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
install_npm
