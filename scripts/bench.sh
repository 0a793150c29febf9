#!/usr/bin/env bash
# Builds in Release, runs every benchmark and rewrites docs/performance.md.
#   bash scripts/bench.sh          full run (several minutes)
#   bash scripts/bench.sh --short  each benchmark once, nothing asserted, docs untouched
set -euo pipefail
cd "$(dirname "$0")/.."
short=0
[[ "${1:-}" == "--short" ]] && short=1
if ((short)); then
  # Only checks that every benchmark still runs: the test build (build/, with the
  # benchmarks in it) serves, so CI builds nothing more.
  dir=${BUILD_DIR:-build}
  BUILD_DIR=$dir bash scripts/build.sh -DTOLVANE_WERROR=ON >/dev/null
else
  dir=${BUILD_DIR:-build-release}
  BUILD_DIR=$dir BUILD_TYPE=Release bash scripts/build.sh -DTOLVANE_TESTS=OFF -DTOLVANE_BENCH=ON >/dev/null
fi
b=$dir
out=$(mktemp -d)
trap 'rm -rf "$out"; [[ -n "${xvfb_pid:-}" ]] && kill "$xvfb_pid" 2>/dev/null || true' EXIT

# What a player gets: no SDL variables, so each program chooses its renderer itself.
# SDL's dummy sound driver stands in for a sound card, for the game and the floor alike.
unset SDL_FRAMEBUFFER_ACCELERATION SDL_RENDER_DRIVER SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy
if [[ -z "${DISPLAY:-}" ]] && command -v Xvfb >/dev/null; then
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$out/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [[ -s "$out/display" ]] && break; sleep 0.05; done
  export DISPLAY=":$(head -n1 "$out/display")"
fi
mkdir -p "$out/data"
game=("$b/tolvane" --scene ScoreMode --frames 1 --data-dir "$out/data")
# The floors read the settings the game reads before its first frame.
floor=("$b/floor" --settings "$out/data/settings.db")
marker="first frame shown"
# The window's floor shows the game's own first frame: the picture a 540 x 960 window
# shows of it, taken from the game headless with the same store, unpacked once.
picture() {
  "${game[@]}" --headless --window 540x960 --screenshot "$out/first.png" >/dev/null 2>&1
  "$b/floor" --unpack "$out/first.png" "$out/first.raw"
}
window_floor=("${floor[@]}" --picture "$out/first.raw")

if ((short)); then
  "$b/frame_bench" --benchmark_min_time=0.000001 >/dev/null
  "$b/draw_bench" --pairs 1 --frames 2 >/dev/null
  "$b/music_bench" >/dev/null
  "$b/frame_driver" ScoreMode 5 && "$b/frame_driver" Empty 5
  "$b/tolvane" --headless --autoplay 1 --seed 1 --data-dir "$out/run1" --cloud "$out/run1/cloud.db" >/dev/null 2>&1
  "$b/replay_bench" --rounds 1 "$out/run1/best-run.rec" >/dev/null
  [[ -n "${DISPLAY:-}" ]] && "$b/tolvane" --autoplay 1 --frames 30 --frame-log "$out/frames.txt" --data-dir "$out/fl" >/dev/null 2>&1
  "${game[@]}" --headless >/dev/null 2>&1
  "$b/startup" --pairs 1 -- "${floor[@]}" --headless --vs "${game[@]}" --headless >/dev/null
  [[ -n "${DISPLAY:-}" ]] && picture && "$b/startup" --pairs 1 --marker "$marker" -- "${window_floor[@]}" --vs "${game[@]}" --verbose >/dev/null
  echo "benchmarks ran once each"
  exit 0
fi

"$b/frame_bench" --benchmark_min_time=1 --benchmark_out="$out/frame.json" --benchmark_out_format=json \
  >"$out/frame.txt"
"$b/draw_bench" --pairs 15 --frames 60 >"$out/draw.txt"
"$b/music_bench" >"$out/music.txt"

# Verification: the autoplayer's best runs, each played again as the server checks a
# report; and the autoplayer's own runs a second, its store on disk as a player's is.
# Each game has a cloud of its own: a shared one would bring one game's best to the next,
# which then may keep no run of its own.
for seed in 1 2 3 4; do
  "$b/tolvane" --headless --autoplay 3 --seed "$seed" --data-dir "$out/run$seed" --cloud "$out/run$seed/cloud.db" \
    >/dev/null 2>&1
done
# One autoplayer of 100 runs from a fresh data folder: BUILD LABEL FILE, its CPU time
# appended to FILE as "LABEL runs=100 cpu_s=USER+SYS".
autoplay100() {
  rm -rf "$out/auto"
  TIMEFORMAT="$2 runs=100 cpu_s=%U+%S" && { time "$1/tolvane" --headless --autoplay 100 --seed 2 \
    --data-dir "$out/auto" --cloud "$out/auto/cloud.db" >/dev/null 2>&1; } 2>>"$3"
}
"$b/replay_bench" --rounds 50 "$out"/run{1,2,3,4}/best-run.rec >"$out/replay.txt"
for i in 1 2 3 4 5; do autoplay100 "$b" autoplay "$out/replay.txt"; done
# The same two against an older build (OLD_BUILD=DIR, its Release build with the
# benchmarks), in nine interleaved pairs, each side first in turn, on the same
# recordings: the ratio is of the builds alone, whatever the machine's load.
if [[ -n "${OLD_BUILD:-}" ]]; then
  echo "old $(git -C "$OLD_BUILD" rev-parse --short HEAD 2>/dev/null || basename "$OLD_BUILD")" >"$out/pairs.txt"
  for i in $(seq 9); do
    order="old new"
    ((i % 2)) || order="new old"
    for side in $order; do
      dir=$b
      [[ $side == old ]] && dir=$OLD_BUILD
      "$dir/replay_bench" --rounds 20 "$out"/run{1,2,3,4}/best-run.rec | sed "s/^replay /replay-$side /" >>"$out/pairs.txt"
      autoplay100 "$dir" "autoplay-$side" "$out/pairs.txt"
    done
  done
fi

# Each frame's time in a 30 s windowed game (the autoplayer playing from the intro, in
# real time), with a sound card (SDL's dummy one) and with none (a driver that is not there).
if [[ -n "${DISPLAY:-}" ]]; then
  for sound in dummy none; do
    SDL_AUDIODRIVER=$sound "$b/tolvane" --autoplay 1000 --frames 1800 --frame-log "$out/frames-$sound.txt" \
      --data-dir "$out/frames-$sound" --cloud "$out/frames-$sound/cloud.db" >/dev/null 2>&1 || true
  done
fi

# Instructions per frame: two runs at two lengths, the set-up cancels out (a program that
# starts a helper process reports two totals; both runs start it alike).
count() {  # command...
  valgrind --tool=callgrind --callgrind-out-file="$out/cg.out" "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' | awk '{ n += $1 } END { print n + 0 }'
}
: >"$out/callgrind.txt"
if command -v valgrind >/dev/null; then
  for s in Empty ScoreMode ScoreModePaused Tutorial MainMenu Settings Credits LoseScreen; do
    a=$(count "$b/frame_driver" "$s" 200); c=$(count "$b/frame_driver" "$s" 1200)
    echo "logic $s $(((c - a) / 1000))" >>"$out/callgrind.txt"
  done
  if [[ -n "${DISPLAY:-}" ]]; then
    for side in physical floor play paused; do
      a=$(count "$b/draw_bench" --driver "$side" 20); c=$(count "$b/draw_bench" --driver "$side" 120)
      echo "draw $side $(((c - a) / 100))" >>"$out/callgrind.txt"
    done
  fi
fi

# Start-up and peak memory, floor and game in interleaved pairs; the game's first start
# in a new data folder is not what a player meets each time, so one goes first.
"${game[@]}" --headless >/dev/null 2>&1
[[ -n "${DISPLAY:-}" ]] && "${game[@]}" >/dev/null 2>&1 && picture
: >"$out/startup.txt"
# The shared libraries each program loads as it starts (SDL's own drivers come on top, alike).
libs() { ldd "$1" | grep -c '=>'; }
echo "libraries floor=$(libs "$b/floor") game=$(libs "$b/tolvane")" >>"$out/startup.txt"
echo "headless $("$b/startup" --pairs 31 -- "${floor[@]}" --headless --vs "${game[@]}" --headless)" >>"$out/startup.txt"
# Beside it, the floor that only loads the libraries, reading nothing.
echo "headless-bare $("$b/startup" --pairs 31 -- "$b/floor" --headless --vs "${game[@]}" --headless)" >>"$out/startup.txt"
if [[ -n "${DISPLAY:-}" ]]; then
  echo "window $("$b/startup" --pairs 31 --marker "$marker" -- "${window_floor[@]}" --vs "${game[@]}" --verbose)" >>"$out/startup.txt"
  # The first start after a boot asks the GL driver (--renderer auto asks every time).
  echo "window-probe $("$b/startup" --pairs 9 --marker "$marker" -- "${window_floor[@]}" --vs "${game[@]}" --verbose --renderer auto)" \
    >>"$out/startup.txt"
fi
if command -v godot3 >/dev/null && [[ -n "${DISPLAY:-}" ]]; then
  proj="$out/godot"
  mkdir -p "$proj"
  cat >"$proj/project.godot" <<'GD'
config_version=4
[application]
run/main_scene="res://main.tscn"
[display]
window/size/width=540
window/size/height=960
GD
  cat >"$proj/main.tscn" <<'GD'
[gd_scene load_steps=2 format=2]
[ext_resource path="res://icon.png" type="Texture" id=1]
[node name="Main" type="Node2D"]
[node name="Sprite" type="Sprite" parent="."]
position = Vector2( 270, 480 )
texture = ExtResource( 1 )
[node name="Label" type="Label" parent="."]
text = "00:00:00"
GD
  python3 -c "import zlib,struct;w=h=64;raw=b''.join(b'\0'+b'\xff\x80\x20\xff'*w for _ in range(h));c=lambda t,d:struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d));open('$proj/icon.png','wb').write(b'\x89PNG\r\n\x1a\n'+c(b'IHDR',struct.pack('>IIBBBBB',w,h,8,6,0,0,0))+c(b'IDAT',zlib.compress(raw))+c(b'IEND',b''))"
  # The editor imports the picture once (it may abort on the way out; the import stays).
  timeout 120 godot3 --path "$proj" --editor --quit >/dev/null 2>&1 || true
  echo "godot3 $("$b/startup" --pairs 7 -- godot3 --audio-driver Dummy --path "$proj" --quit)" >>"$out/startup.txt"
fi

# The browser's section is written from its own bench (bench/web.cjs) and kept as it is.
web=$(sed -n '/^## In a browser/,$p' docs/performance.md)
python3 scripts/bench_report.py "$out" >"$out/performance.md"
{ cat "$out/performance.md"; [[ -n "$web" ]] && printf '\n%s\n' "$web"; } >docs/performance.md
cat docs/performance.md
