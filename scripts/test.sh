#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test: the
# desktop's, then the web build's in Debian's Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/check-layers.sh
bash scripts/build.sh -DTOLVANE_WERROR=ON
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy
ctest --test-dir build --output-on-failure -j "$(nproc)"
bash scripts/web.sh --build-only
# playwright-core as the lock file pins it; it drives the system's Chromium and never
# downloads a browser.
[ -d node_modules/playwright-core ] && [ node_modules/.package-lock.json -nt package-lock.json ] ||
  npm ci --no-audit --no-fund --silent
node --test tests/web/
# The services server against a private PostgreSQL cluster of its own.
bash scripts/server-test.sh
