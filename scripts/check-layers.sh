#!/usr/bin/env bash
# Checks that every file in src/ includes only the folders its layer may use (the table in
# docs/architecture.md). Prints each include that breaks it and exits 1 if there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

# folder: the folders its quoted includes may name. The engine includes its own headers
# by their plain names, so any folder at all is a break there.
declare -A allowed=(
  [platform]=""
  [core]="platform core"
  [play]="platform core play"
  [tutorial]="platform core tutorial"
  [screens]="platform core services screens"
  [services]="platform core services"
  [scenes]="platform core play tutorial screens services scenes"
  [autoplay]="platform core play tutorial screens services scenes autoplay"
  [run]="platform core play tutorial screens services scenes autoplay run"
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
  [[ $target == */* ]] || continue  # a header beside it
  top=${target%%/*}
  if [[ " $may " != *" $top "* ]]; then
    echo "$line: $folder/ may include only: ${may:-its own headers}"
    status=1
  fi
done < <(grep -rn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' src)

[ $status -eq 0 ] && echo "layers: every include in src/ keeps to its layer"
exit $status
