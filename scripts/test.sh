#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test: the
# desktop's, then the web build's in Debian's Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
bash scripts/check-layers.sh
# Every option the tests rely on, set each time: a build made to play (scripts/play.sh)
# has the tests and the benchmarks off.
bash scripts/build.sh -DTOLVANE_WERROR=ON -DTOLVANE_TESTS=ON -DTOLVANE_BENCH=ON -DTOLVANE_ONLINE=ON
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy
ctest --test-dir build --output-on-failure --no-tests=error -j "$(nproc)"
bash scripts/web.sh --build-only
# playwright-core as the lock file pins it; it drives the system's Chromium and never
# downloads a browser.
[ -d node_modules/playwright-core ] && [ node_modules/.package-lock.json -nt package-lock.json ] ||
  npm ci --no-audit --no-fund --silent
node --test tests/web/
# The services server against a private PostgreSQL cluster of its own.
bash scripts/server-test.sh
