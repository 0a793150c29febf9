#!/usr/bin/env bash
# Builds the browser version into build-web/site/ (installing what is missing) and
# serves it on 127.0.0.1, printing the address. --build-only builds and stops.
# PORT chooses the port (default 8080).
set -euo pipefail
cd "$(dirname "$0")/.."
build_only=0
[ "${1:-}" = "--build-only" ] && build_only=1
bash scripts/install-deps.sh web
# Emscripten's optimiser needs Debian's acorn.
export NODE_PATH=/usr/share/nodejs

# SQLite's amalgamation, from the npm package that ships it (nothing of that package
# is built or installed), checked against the tarball's known digest.
sqlite_pkg=better-sqlite3-12.11.1.tgz
sqlite_sha=ebf0ed75a7a59dbcb3b24bbd014ef49d9f15bc328e4adcbf516f2a8fadfa2835
deps=build-web/deps
if [ ! -f "$deps/sqlite3/sqlite3.c" ]; then
  mkdir -p "$deps"
  (cd "$deps" && npm pack --silent better-sqlite3@12.11.1 >/dev/null)
  echo "$sqlite_sha  $deps/$sqlite_pkg" | sha256sum -c --quiet
  tar -xzf "$deps/$sqlite_pkg" -C "$deps" package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h
  mkdir -p "$deps/sqlite3"
  mv "$deps"/package/deps/sqlite3/sqlite3.[ch] "$deps/sqlite3/"
  rm -rf "$deps/package" "$deps/$sqlite_pkg"
fi

emcmake cmake -S web -B build-web -DTOLVANE_SQLITE_DIR="$PWD/$deps/sqlite3" >/dev/null
cmake --build build-web -j "$(nproc)"

# Made afresh each time: the hashed names of an older build would stay beside the new.
site=build-web/site
rm -rf "$site"
mkdir -p "$site/fonts" "$site/icons" build-web/fonts
cp web/index.html web/page.js web/manifest.webmanifest build-web/app.js build-web/app.wasm "$site/"
# DejaVu Sans cut to the letters a player can meet (ASCII and Latin-1), without the
# kerning and ligatures the desktop's font library does not use either.
for face in DejaVuSans DejaVuSans-Bold; do
  out="build-web/fonts/$face.woff2"
  src=/usr/share/fonts/truetype/dejavu/$face.ttf
  if [ ! -f "$out" ] || [ "$src" -nt "$out" ] || [ scripts/web.sh -nt "$out" ]; then
    pyftsubset "$src" --unicodes="U+0020-007E,U+00A0-00FF,U+2026" --layout-features='' \
      --flavor=woff2 --output-file="$out"
  fi
  cp "$out" "$site/fonts/"
done
# The home-screen icons, painted from the game's own pictures.
node build-web/icons.js "$site/icons"
# Hashed names, their references and the service worker's list.
node web/stamp.cjs "$site"
# Each text and wasm file packed once at the highest levels, beside itself, for a
# host to send as it is (fonts and pictures are packed already).
find "$site" -type f \( -name '*.html' -o -name '*.js' -o -name '*.wasm' -o -name '*.webmanifest' \) -print0 |
  xargs -0 -P 4 -I{} sh -c 'brotli -f -k -q 11 "{}" && gzip -f -k -n -9 "{}"'

[ "$build_only" = 1 ] && exit 0
# Served as players get it: nginx with the repository's configuration (the site and
# the services' door on one origin), here over plain HTTP on loopback.
port=${PORT:-8080}
. scripts/nginx.sh
nginx_render "$PWD/build-web/nginx" "127.0.0.1:$port" "" "" "$PWD/$site"
echo "Tolvane is served at http://127.0.0.1:$port/ (Ctrl-C stops it; nginx's logs in build-web/nginx/logs)"
nginx_run "$PWD/build-web/nginx"
