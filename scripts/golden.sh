#!/usr/bin/env bash
# Draws the reference pictures of tests/golden/ anew from the current build. Run it
# on purpose, when a change to what is drawn is meant, and look at the pictures
# before committing them.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${BUILD_DIR:-build}
cmake --build "$dir" -j 6 --target tolvane_tests >/dev/null
TOLVANE_REMAKE_GOLDEN=1 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  "$dir/tolvane_tests" --gtest_filter='GoldenPicture.*' >/dev/null
ls -l tests/golden/
