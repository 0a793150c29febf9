#!/usr/bin/env bash
# Installs the Debian packages the game needs, skipping those already present.
# With "web": those of the browser build and its tests instead; with "clang": the
# second compiler CI builds the sanitized tests and the fuzz targets with, and the
# formatter scripts/check-format.sh runs.
set -euo pipefail
if [ "${1:-}" = "clang" ]; then
  packages=(clang clang-format)
elif [ "${1:-}" = "web" ]; then
  packages=(emscripten node-acorn chromium fonttools python3-brotli fonts-dejavu-core python3 cmake nlohmann-json3-dev)
  # Node and npm: Debian's, unless a Node with its own npm is there already.
  command -v npm >/dev/null || packages+=(nodejs npm)
else
packages=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libsdl2-image-dev libpng-dev
  libsqlite3-dev sqlite3 fonts-dejavu-core
  libgtest-dev googletest libbenchmark-dev
  xvfb procps desktop-file-utils appstream
  libcpp-httplib-dev nlohmann-json3-dev libpqxx-dev postgresql
)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null; then
  SUDO=(sudo)
else
  echo "Missing packages (${missing[*]}) and no root or sudo to install them." >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
