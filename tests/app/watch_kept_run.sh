#!/usr/bin/env bash
# A kept run watched on the desktop: the autoplayer sets a best on the local cloud's
# board, whose recording is kept with it; --watch-rank 1 plays that recording to the
# score its row shows, and leaves the data folder and the cloud exactly as they were.
#   tests/app/watch_kept_run.sh TOLVANE
set -euo pipefail
tolvane=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy
fail() { echo "watch: $*" >&2; exit 1; }

"$tolvane" --headless --data-dir "$work/d" --cloud "$work/cloud.db" --player ana --autoplay 3 --seed 13 \
  >"$work/play.log" 2>&1 || fail "the autoplayed game failed: $(tail -3 "$work/play.log")"
# The row as the leaderboard shows it: its score, from the cloud.
row=$("$tolvane" --headless --data-dir "$work/d" --cloud "$work/cloud.db" --player ana --watch-rank 1 \
  2>"$work/watch.err" | tee "$work/watch.log" | sed -n 's/^watching rank 1 of [^:]*: ana, \([0-9]*\)$/\1/p')
[ -n "$row" ] || fail "no kept run at rank 1: $(cat "$work/watch.log" "$work/watch.err")"
[ "$row" -gt 0 ] || fail "the autoplayer set no best to keep"
grep -q "^watched [0-9]* frames: scene=LoseScreen Score=$row " "$work/watch.log" ||
  fail "the watched run did not end on its row's score $row: $(cat "$work/watch.log")"

# Watching again changes nothing of the player's: every file the same, none added.
snapshot() { (cd "$work" && find d cloud.db -type f -print0 | sort -z | xargs -0 sha256sum); }
before=$(snapshot)
"$tolvane" --headless --data-dir "$work/d" --cloud "$work/cloud.db" --player ana --watch-rank 1 >/dev/null 2>&1 ||
  fail "watching again failed"
[ "$before" = "$(snapshot)" ] || fail "watching wrote to the data folder or the cloud"
# A rank with no run says so and fails.
if "$tolvane" --headless --data-dir "$work/d" --cloud "$work/cloud.db" --watch-rank 2 >/dev/null 2>"$work/none.err"; then
  fail "rank 2 has no run, and watching it did not fail"
fi
grep -q "has no rank 2" "$work/none.err" || fail "rank 2's refusal said: $(cat "$work/none.err")"
echo "watch: rank 1 replayed to $row, nothing written"
