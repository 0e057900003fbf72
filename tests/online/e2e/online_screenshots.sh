#!/usr/bin/env bash
# Screenshots of online free ride, from a watching game's camera while another
# game (named Rosa) stands beside it against a real drivetown-server: the two
# cars with Rosa's name label, and the chat open with a line typed by each
# (Rosa's scenario says hello whenever a second player is in the room).
# Usage: online_screenshots.sh SERVER GAME CHAT_SCENARIO OTHER_SCENARIO SHOT_FOLDER
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
server=$1
game=$2
chat=$3
other=$4
shots=$5
dir=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done; rm -rf "$dir"' EXIT
fail() {
  echo "FAIL: $*"
  for f in "$dir"/*.log; do echo "--- $f"; tail -n 15 "$f"; done
  exit 1
}
start_server "$server" 2000
"$game" --headless --real-time --online --server "127.0.0.1:$port" --nickname Rosa --seconds 60 \
  --data-dir "$dir/rosa" --net-trace "$dir/rosa.trace" --scenario "$other" >"$dir/rosa.log" 2>&1 &
pids+=($!)
wait_for "own [0-9]+ " "$dir/rosa.trace" 20 || fail "Rosa has no car"
shot() {
  local name=$1
  shift
  "$game" --real-time --online --server "127.0.0.1:$port" --nickname Watcher --width 1280 --height 720 \
    --shot-frames 2 --data-dir "$dir/$name" --screenshot "$shots/$name.png" "$@" >"$dir/$name.log" 2>&1
  grep -q "screenshot: .*$name\.png (1280 x 720)" "$dir/$name.log" || fail "no $name screenshot"
}
shot online_two_cars --seconds 7
# The chat scenario waits on its last step, both lines shown, until the shot is taken.
shot online_chat --seconds 14 --scenario "$chat"
last_line=$(grep -c '' "$chat")
grep -q "scenario: not finished at step=$last_line:wait" "$dir/online_chat.log" ||
  fail "the chat did not show both players' lines"
echo "ok"
