#!/usr/bin/env bash
# A windowed start on a plain X server (Xvfb, whose GL is Mesa's software rasteriser),
# with no SDL variables in the environment, must end on SDL's software renderer
# presenting through X shared memory, with no GL driver loaded once the GL answer is
# remembered; a remembered answer that is out of date must not hold; SDL_RENDER_DRIVER
# and --renderer still choose, and a renderer SDL lacks is a usage error.
#   default_renderer_xvfb.sh path/to/tolvane
set -euo pipefail
game=$1
for tool in Xvfb sqlite3 ipcs pgrep pmap; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (bash scripts/install-deps.sh)"; exit 77; }
done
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

# The game as a player starts it: nothing in the environment but the display (and the
# sanitizer settings, so a sanitized build does not start reporting Mesa's leaks).
# Variables given before the options ("start SDL_RENDER_DRIVER=opengl -- --frames 3").
start() {
  local vars=()
  while [[ $# -gt 0 && $1 != -- ]]; do vars+=("$1") && shift; done
  shift
  env -i PATH="$PATH" HOME="$dir" DISPLAY=":$display" ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} "${vars[@]}" \
    "$game" --scene ScoreMode --verbose --data-dir "$dir/data" "$@"
}
expect() {  # expect LABEL PATTERN FILE
  grep -q -- "$2" "$3" || { echo "$1: no \"$2\" in:"; cat "$3"; exit 1; }
}

start -- --frames 3 >"$dir/first.txt" 2>&1
grep -i "renderer" "$dir/first.txt"
expect "first start" "drawing with SDL's software renderer" "$dir/first.txt"
expect "first start" "a software rasteriser" "$dir/first.txt"

# A later start reads the answer and loads no GL: SDL's software renderer presents its
# window's framebuffer through an X shared-memory segment the game made.
start -- --frames 120 >"$dir/later.txt" 2>&1 &
job=$!
shm=
for _ in $(seq 100); do
  # The game runs as the child of the backgrounded shell, or as that shell itself where
  # bash hands its last command the process.
  pid=$(pgrep -P "$job" || echo "$job")
  if [[ -n "$pid" ]] && ipcs -m -p | awk -v pid="$pid" '$3 == pid { found = 1 } END { exit !found }'; then
    shm=yes
    pmap "$pid" >"$dir/maps.txt"
    break
  fi
  sleep 0.05
done
wait "$job"
grep -i "renderer" "$dir/later.txt"
expect "later start" "drawing with SDL's software renderer" "$dir/later.txt"
expect "later start" "remembered" "$dir/later.txt"
[[ -n "$shm" ]] || { echo "later start: the game made no X shared-memory segment"; exit 1; }
if grep -E "libGL|libEGL|_dri\.so|libgallium|libLLVM" "$dir/maps.txt"; then
  echo "later start: a GL driver is loaded, as above"
  exit 1
fi

# A remembered GPU where GL runs on the processor (a stale or edited store) is caught
# by the GL the game then draws with, and replaced.
sqlite3 "$dir/data/settings.db" "UPDATE settings SET value = substr(value, 1, instr(value, char(10))) ||
  'NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2' WHERE key = 'GlRenderer'"
start -- --frames 3 >"$dir/stale.txt" 2>&1
expect "stale answer" "drawing with SDL's software renderer" "$dir/stale.txt"
expect "stale answer" "was out of date" "$dir/stale.txt"
[[ "$(sqlite3 "$dir/data/settings.db" "SELECT value FROM settings WHERE key = 'GlRenderer'")" == *llvmpipe* ]] ||
  { echo "stale answer: not replaced"; exit 1; }

# The player's choice still wins.
start -- --frames 3 --renderer opengl >"$dir/option.txt" 2>&1
expect "--renderer opengl" "drawing with SDL's opengl renderer" "$dir/option.txt"
start SDL_RENDER_DRIVER=opengl -- --frames 3 >"$dir/hint.txt" 2>&1
expect "SDL_RENDER_DRIVER=opengl" "drawing with SDL's opengl renderer" "$dir/hint.txt"
status=0
start -- --frames 3 --renderer vulkan >"$dir/bad.txt" 2>&1 || status=$?
[[ $status == 2 ]] || { echo "--renderer vulkan: exit status $status, not 2"; cat "$dir/bad.txt"; exit 1; }
expect "--renderer vulkan" 'there is no renderer named "vulkan" here; the renderers are auto, ' "$dir/bad.txt"
echo "all renderer starts as expected"
