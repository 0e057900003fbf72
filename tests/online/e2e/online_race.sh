#!/usr/bin/env bash
# The online race with real games: three games (ann, bob and cid)
# against a real drivetown-server on loopback, each playing
# tests/scenarios/online_race.txt from the menu: the level selection's
# online race, the grid, the countdown, three laps of the waterfront circuit.
# They set off 0, 6 and 12 seconds after GO, so the scripted cars keep
# apart. Cid's game draws the race panel with its three rows and ends while
# the others drive their first lap: the other two drop him from their
# leaderboards. Ann and Bob finish; both show the same final order, and each
# is paid once, for the place that order gives.
# Usage: online_race.sh SERVER GAME SCENARIO SHOT
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
server=$1
game=$2
scenario=$3
shot=$4
dir=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
  rm -rf "$dir"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  for f in "$dir"/*.log; do echo "--- $f"; grep -E "Online race|scenario|FAIL" "$f" | tail -n 12; tail -n 5 "$f"; done
  exit 1
}
# race NAME HEAD_START [options]: a game playing the race, in the background
# (headless for 400 s unless the options say otherwise).
race() {
  local name=$1
  sed -E "s/^wait [0-9.]+ # head start$/wait $2 # head start/" "$scenario" >"$dir/$name.txt"
  shift 2
  [ $# -gt 0 ] || set -- --headless --seconds 400
  "$game" --real-time --scene 0 --server "127.0.0.1:$port" --nickname "$name" "$@" \
    --data-dir "$dir/$name" --scenario "$dir/$name.txt" >"$dir/$name.log" 2>&1 &
  pids+=($!)
  last_pid=$!
}

start_server "$server" 2000

# One after another, so that the grid slots go in this order.
race ann 0
wait_for "joined room-[0-9]+ as actor 1" "$dir/ann.log" 40 || fail "ann never got a room"
race bob 6
wait_for "joined room-[0-9]+ as actor 2" "$dir/bob.log" 40 || fail "bob never joined ann"
# Cid's run ends while he still waits for his head start, the panel drawn.
race cid 12 --seconds 28 --shot-frames 2 --width 1280 --height 720 --screenshot "$shot"
wait_for "joined room-[0-9]+ as actor 3" "$dir/cid.log" 40 || fail "cid never joined"
for name in ann bob cid; do
  wait_for "Stage changed PLAYING" "$dir/$name.log" 20 || fail "$name never started racing"
done
started=$(date +%s)

wait_for "screenshot: .*\.png \(1280 x 720\)" "$dir/cid.log" 40 || fail "cid drew no race panel"
grep -q "Online race: .* left the race" "$dir/cid.log" && fail "someone left before the picture"
for name in ann bob; do
  wait_for "Online race: cid left the race; order: [a-z]+, [a-z]+$" "$dir/$name.log" 15 ||
    fail "cid stayed on $name's leaderboard"
done

for name in ann bob; do
  wait_for "Online race: paid " "$dir/$name.log" 300 || fail "$name was never paid"
done
# Both finishes reach both games.
for name in ann bob; do
  wait_for "finished 2; order: " "$dir/$name.log" 30 || fail "$name never saw the second finish"
done
echo "the race took $(($(date +%s) - started)) s"

ann_order=$(grep -oE "finished 2; order: .*" "$dir/ann.log" | tail -n 1)
bob_order=$(grep -oE "finished 2; order: .*" "$dir/bob.log" | tail -n 1)
echo "ann: $ann_order"
echo "bob: $bob_order"
[ "$ann_order" = "$bob_order" ] || fail "the final orders differ"
for name in ann bob; do
  ! grep -qE "order: .*cid" <(grep -A100000 "cid left the race" "$dir/$name.log" | tail -n +2) ||
    fail "cid came back on $name's leaderboard"
  [ "$(grep -c "Online race: paid " "$dir/$name.log")" -eq 1 ] || fail "$name was paid more than once"
  place=$(echo "$ann_order" | sed -E 's/.*order: //' | tr ',' '\n' | sed 's/^ //' | grep -nx "$name" | cut -d: -f1)
  expected=$((500 >> (place - 1)))
  grep -q "Online race: paid $expected for place $place$" "$dir/$name.log" ||
    fail "$name was not paid $expected for place $place: $(grep "Online race: paid" "$dir/$name.log")"
done
echo "ok"
