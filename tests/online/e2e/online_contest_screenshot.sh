#!/usr/bin/env bash
# A screenshot of the online money contest with its scores, from the third
# player's game: three games from the main menu against a real
# drivetown-server; "cid" waits, "bob" drives for the first item and takes it,
# and the shooting game's panel shows the three rows with bob's 250.
# Usage: online_contest_screenshot.sh SERVER GAME JOIN DRIVE WATCH SHOT_FOLDER
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
server=$1
game=$2
join=$3
drive=$4
watch=$5
shots=$6
dir=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do { kill -9 "$p" && wait "$p"; } 2>/dev/null; done; rm -rf "$dir"' EXIT
fail() {
  echo "FAIL: $*"
  for f in "$dir"/*.log; do echo "--- $f"; grep -vE "\[Ads\]" "$f" | tail -n 15; done
  exit 1
}
start_server "$server" 2000
play() {
  "$game" --headless --real-time --scene 0 --server "127.0.0.1:$port" --nickname "$1" --seconds 60 \
    --data-dir "$dir/$1" --scenario "$2" >"$dir/$1.log" 2>&1 &
  pids+=($!)
}
# Entered in this order, they take the spawn points 0, 1 and 2: the shooter beside bob.
play cid "$join"
wait_for "joined room-[0-9]+ as actor 1" "$dir/cid.log" 30 || fail "cid made no room"
play bob "$drive"
wait_for "joined room-[0-9]+ as actor 2" "$dir/bob.log" 30 || fail "bob did not join"
"$game" --real-time --scene 0 --server "127.0.0.1:$port" --nickname Watcher --width 1280 --height 720 \
  --shot-frames 2 --seconds 24 --data-dir "$dir/watcher" --scenario "$watch" \
  --screenshot "$shots/online_contest.png" >"$dir/watcher.log" 2>&1
grep -q "screenshot: .*online_contest\.png (1280 x 720)" "$dir/watcher.log" || fail "no screenshot"
grep -q "scenario: not finished at step=10:wait" "$dir/watcher.log" || fail "the scores did not show bob's item"
echo "ok"
