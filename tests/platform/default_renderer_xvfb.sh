#!/usr/bin/env bash
# A windowed start on a plain X server (Xvfb, whose GL is Mesa's software rasteriser),
# with no SDL variables in the environment, must end on SDL's software renderer.
#   default_renderer_xvfb.sh path/to/tolvane
set -euo pipefail
game=$1
if ! command -v Xvfb >/dev/null; then
  echo "Xvfb is not installed (apt-get install xvfb)"
  exit 77
fi
dir=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$dir"' EXIT
# Xvfb picks a free display and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do
  [[ -s "$dir/display" ]] && break
  sleep 0.05
done
display=$(head -n1 "$dir/display")
[[ -n "$display" ]] || { echo "Xvfb did not start"; cat "$dir/xvfb.log"; exit 1; }
# Sanitizer settings pass through: a sanitized build must not start reporting Mesa's leaks.
env -i PATH="$PATH" HOME="$dir" DISPLAY=":$display" ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} \
  "$game" --scene ScoreMode --frames 3 --verbose --data-dir "$dir/data" >"$dir/out.txt" 2>&1
grep -i "renderer" "$dir/out.txt"
grep -q "drawing with SDL's software renderer" "$dir/out.txt"
