#!/usr/bin/env bash
# Installs the Debian packages asked for, skipping those already present:
#   (none)  what the game needs to build and run
#   server  that, and what the services server and the game's online client need
#   test    all of that, and what the desktop tests and the benchmarks need
#   web     what the browser build and its tests need
#   clang   the second compiler CI builds the sanitized tests and the fuzz targets with
#           (its sanitizer and libFuzzer runtimes are a package of their own), and the
#           formatter scripts/check-format.sh runs over the files git tracks
set -euo pipefail
game=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libpng-dev
  libsqlite3-dev fonts-dejavu-core
)
server=(libcpp-httplib-dev libssl-dev nlohmann-json3-dev libpqxx-dev libicu-dev postgresql nginx libnginx-mod-http-brotli-static openssl)
case "${1:-}" in
"") packages=("${game[@]}") ;;
server) packages=("${game[@]}" "${server[@]}") ;;
test)
  # xvfb-run needs xauth, which xvfb only recommends.
  packages=(
    "${game[@]}" "${server[@]}"
    libsdl2-image-dev sqlite3
    libgtest-dev googletest libbenchmark-dev
    xvfb xauth procps desktop-file-utils appstream strace curl python3
  )
  ;;
web)
  packages=(emscripten node-acorn chromium fonttools python3-brotli fonts-dejavu-core python3 cmake nlohmann-json3-dev
    nginx libnginx-mod-http-brotli-static brotli)
  # Node and npm: Debian's, unless a Node with its own npm is there already.
  command -v npm >/dev/null || packages+=(nodejs npm)
  ;;
clang) packages=(clang libclang-rt-14-dev clang-format git) ;;
*)
  echo "install-deps: unknown set \"$1\" (none, server, test, web or clang)" >&2
  exit 2
  ;;
esac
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
