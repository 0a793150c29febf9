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
  Xvfb :99 -screen 0 1280x1024x24 >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=:99
  sleep 1
fi

if ((short)); then
  args=(--benchmark_min_time=0.000001)
  "$b/frame_bench" "${args[@]}" >/dev/null
  "$b/draw_bench" "${args[@]}" >/dev/null
  "$b/frame_driver" ScoreMode 5 && "$b/frame_driver" Empty 5
  "$b/startup" --runs 1 -- "$b/floor" --headless >/dev/null
  mkdir -p "$out/data"
  "$b/startup" --runs 1 -- "$b/tolvane" --headless --scene ScoreMode --frames 1 --data-dir "$out/data" >/dev/null
  echo "benchmarks ran once each"
  exit 0
fi

"$b/frame_bench" --benchmark_min_time=1 --benchmark_out="$out/frame.json" --benchmark_out_format=json \
  >"$out/frame.txt"
"$b/draw_bench" --benchmark_min_time=2 --benchmark_out="$out/draw.json" --benchmark_out_format=json >"$out/draw.txt"

# Instructions per frame: two runs of the driver, the set-up cancels out.
cg() {  # scene frames
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$b/frame_driver" "$1" "$2" 2>&1 |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
: >"$out/callgrind.txt"
if command -v valgrind >/dev/null; then
  for s in Empty ScoreMode Tutorial MainMenu Settings Credits LoseScreen; do
    a=$(cg "$s" 200); c=$(cg "$s" 1200)
    echo "$s $(((c - a) / 1000))" >>"$out/callgrind.txt"
  done
fi

# Start-up to the first frame and peak memory; the game and the floor take turns.
mkdir -p "$out/data"
game_win=("$b/tolvane" --scene ScoreMode --frames 1 --data-dir "$out/data")
game_head=("$b/tolvane" --headless --scene ScoreMode --frames 1 --data-dir "$out/data")
: >"$out/startup.txt"
run() { echo "$1 $("$b/startup" --runs 7 -- "${@:2}")" >>"$out/startup.txt"; }
for round in 1 2; do
  run floor-headless "$b/floor" --headless
  run game-headless "${game_head[@]}"
  if [[ -n "${DISPLAY:-}" ]]; then
    run floor-window "$b/floor"
    run game-window "${game_win[@]}"
  fi
done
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
  run godot3-window godot3 --audio-driver Dummy --path "$proj" --quit
else
  echo "godot3-skipped" >>"$out/startup.txt"
fi

python3 scripts/bench_report.py "$out" >docs/performance.md
cat docs/performance.md
