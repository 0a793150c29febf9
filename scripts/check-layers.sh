#!/usr/bin/env bash
# Checks that every file in src/ includes only the folders its layer may use (the table in
# docs/architecture.md). Prints each include that breaks it and exits 1 if there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

# folder: the folders its quoted includes may name. The engine names its own headers by
# their folder in src/platform/ ("world/Engine.hpp"); its rows are the next table's.
declare -A allowed=(
  [platform]="world render ui audio store record backends"
  [core]="platform core"
  [play]="platform core play"
  [tutorial]="platform core tutorial"
  [screens]="platform core services screens"
  [services]="platform core services"
  [scenes]="platform core play tutorial screens services scenes"
  [autoplay]="platform core play tutorial screens services scenes autoplay"
  [run]="platform core play tutorial screens services scenes autoplay run"
  [start]="platform core play tutorial screens services scenes autoplay run start"
)
# Inside the engine: the folders every backend shares never name a backend (only the
# interface, backends/Backend.hpp); a backend names the shared folders, the interface and
# itself; the headless backend also draws through the SDL backend's renderer.
shared="world render ui audio store record"
declare -A engine_allowed=(
  [world]="$shared" [render]="$shared" [ui]="$shared" [audio]="$shared" [store]="$shared" [record]="$shared"
  [backends/sdl]="$shared backends/sdl" [backends/web]="$shared backends/web"
  [backends/headless]="$shared backends/headless backends/sdl"
)

# The one file in services/ that reads the state of play: the achievement rules.
achievement_rules="platform core services play tutorial screens"

status=0
while IFS= read -r line; do
  file=${line%%:*}
  rest=${line#*:}
  rest=${rest#*:}
  target=$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' <<<"$rest")
  [ -n "$target" ] || continue
  folder=$(cut -d/ -f2 <<<"$file")
  if [ -z "${allowed[$folder]+set}" ]; then
    echo "$file: src/$folder/ has no row in this script's table (nor in docs/architecture.md)" && status=1 && continue
  fi
  may=${allowed[$folder]}
  case $file in src/services/AchievementRules.*) may=$achievement_rules ;; esac
  if [[ $target == *..* ]]; then
    echo "$line: climbs out of its folder" && status=1 && continue
  fi
  if [ "$folder" = platform ]; then
    role=$(dirname "${file#src/platform/}")
    if [ -z "${engine_allowed[$role]+set}" ]; then
      echo "$file: src/platform/$role/ has no row in this script's engine table" && status=1 && continue
    fi
    [ "$target" = backends/Backend.hpp ] && continue
    [[ $target == */* ]] || { echo "$line: engine headers are named by their folder" && status=1 && continue; }
    where=$(dirname "$target")
    [[ $where == backends/* ]] || where=${target%%/*}
    if [[ " ${engine_allowed[$role]} " != *" $where "* ]]; then
      echo "$line: platform/$role/ may include only: ${engine_allowed[$role]}"
      status=1
    fi
    continue
  fi
  [[ $target == */* ]] || continue  # a header beside it
  top=${target%%/*}
  if [[ " $may " != *" $top "* ]]; then
    echo "$line: $folder/ may include only: ${may:-its own headers}"
    status=1
  fi
done < <(grep -rn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' src)

[ $status -eq 0 ] && echo "layers: every include in src/ keeps to its layer"
exit $status
