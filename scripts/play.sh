#!/usr/bin/env bash
# Installs what is missing, builds and starts the game. Options go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh -DTOLVANE_TESTS=OFF -DTOLVANE_BENCH=OFF
exec build/tolvane "$@"
