#!/usr/bin/env bash
# A windowed start on a plain X server (Xvfb, whose GL is Mesa's software rasteriser),
# with no SDL variables in the environment, must end on SDL's software renderer
# presenting through X shared memory, with no GL driver loaded in the game's process
# (the first start asks GL in a process of its own); a remembered answer that is out of date must not hold; SDL_RENDER_DRIVER
# and --renderer still choose, and a renderer SDL lacks is a usage error. A GPU's render node is stood in by a folder
# of the test's own (Xvfb's GL runs on the processor all the same); with none, no GL question is asked at all.
#   default_renderer_xvfb.sh path/to/tolvane
set -euo pipefail
game=$1
for tool in Xvfb sqlite3 ipcs pgrep pmap; do
  [[ -n $(command -v "$tool") ]] || { echo "$tool is not installed (bash scripts/install-deps.sh test)"; exit 77; }
done
dir=$(mktemp -d)
trap 'kill "$xvfb" 2>"$dir/noise" || true; wait "$xvfb" 2>"$dir/noise" || true; rm -rf "$dir"' EXIT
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
mkdir -p "$dir/dri" "$dir/no-dri"
: >"$dir/dri/renderD128"
start() {
  local vars=(TOLVANE_DRI_DIR="$dir/dri")
  while [[ $# -gt 0 && $1 != -- ]]; do vars+=("$1") && shift; done
  shift
  env -i PATH="$PATH" HOME="$dir" DISPLAY=":$display" ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} "${vars[@]}" \
    "$game" --scene ScoreMode --verbose --data-dir "$dir/data" "$@"
}
expect() {  # expect LABEL PATTERN FILE
  grep -q -- "$2" "$3" || { echo "$1: no \"$2\" in:"; cat "$3"; exit 1; }
}

# A start watched as it draws: SDL's software renderer presents its window's framebuffer
# through an X shared-memory segment the game made; once it is there, the game's
# mappings are kept; at its end it says its own peak resident memory (not its children's).
watch() {  # watch LABEL
  start -- --frames 120 >"$dir/$1.txt" 2>&1 &
  local job=$! pid shm=
  for _ in $(seq 100); do
    # The game runs as the child of the backgrounded shell, or as that shell itself where
    # bash hands its last command the process.
    pid=$(pgrep -P "$job" || echo "$job")
    if [[ -n "$pid" ]] && ipcs -m -p | awk -v pid="$pid" '$3 == pid { found = 1 } END { exit !found }'; then
      shm=yes
      pmap "$pid" >"$dir/$1.maps"
      break
    fi
    sleep 0.05
  done
  wait "$job"
  grep -i "renderer\|GL driver" "$dir/$1.txt"
  expect "$1 start" "drawing with SDL's software renderer" "$dir/$1.txt"
  [[ -n "$shm" ]] || { echo "$1 start: the game made no X shared-memory segment"; exit 1; }
  if grep -E "libGL|libEGL|_dri\.so|libgallium|libLLVM" "$dir/$1.maps"; then
    echo "$1 start: a GL driver is loaded in the game's process, as above"
    exit 1
  fi
}

# The first start asks the GL driver in a process of its own, so the game's own never
# loads it (llvmpipe alone is some 50 MB); a later start reads the answer and asks nothing.
watch first
expect "first start" "a software rasteriser" "$dir/first.txt"
expect "first start" "the GL driver was asked in a process of its own" "$dir/first.txt"
watch later
expect "later start" "remembered" "$dir/later.txt"
peak() { sed -n 's/.*peak resident memory \([0-9]*\) KiB.*/\1/p' "$dir/$1.txt" | tail -n1; }
first_kb=$(peak first) later_kb=$(peak later)
[[ -n "$first_kb" && -n "$later_kb" ]] || { echo "a start did not say its peak resident memory"; exit 1; }
echo "peak resident memory: first start $first_kb kB, later start $later_kb kB"
((first_kb < later_kb + 10240)) || { echo "first start: its peak is far above a later start's"; exit 1; }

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

# No render node: nothing could answer the GL question, so none is asked and none kept.
start TOLVANE_DRI_DIR="$dir/no-dri" -- --frames 3 --data-dir "$dir/data-no-gpu" >"$dir/no-gpu.txt" 2>&1
expect "no render node" "drawing with SDL's software renderer" "$dir/no-gpu.txt"
expect "no render node" "no GPU device" "$dir/no-gpu.txt"
if grep -q "GL driver was asked" "$dir/no-gpu.txt"; then
  echo "no render node: the GL driver was asked all the same"
  cat "$dir/no-gpu.txt"
  exit 1
fi
echo "all renderer starts as expected"
