#!/usr/bin/env bash
# The online money contest with real games: three headless games enter the
# contest from the main menu against a real drivetown-server on loopback and
# fill its room. The master (the first to enter) is killed as soon as its
# countdown shows: the other two must still start the round. Both then drive
# side by side for the same item, which lies across both lanes, so both
# claim it at once (tests/scenarios/online_contest_drive.txt): the item goes
# to exactly one of them, both logs name the same taker, only the taker counts
# the money, the other claim is refused on both, and both screens hide it.
# Usage: online_contest.sh SERVER GAME JOIN_SCENARIO DRIVE_SCENARIO
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
server=$1
game=$2
join=$3
drive=$4
dir=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do { kill -9 "$p" && wait "$p"; } 2>/dev/null; done
  rm -rf "$dir"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  for f in "$dir"/*.log; do echo "--- $f"; grep -vE "^\[(info|warning)\] \[Ads\]" "$f" | tail -n 25; done
  exit 1
}
# play NAME SCENARIO: a headless game from the main menu, in the background.
play() {
  "$game" --headless --real-time --scene 0 --server "127.0.0.1:$port" --nickname "$1" --seconds 50 \
    --data-dir "$dir/$1" --scenario "$2" >"$dir/$1.log" 2>&1 &
  pids+=($!)
  last_pid=$!
}

start_server "$server" 1000

# The master enters first; the drivers follow once its room exists.
play master "$join"
master_pid=$last_pid
wait_for "Stage changed CONNECTED" "$dir/master.log" 30 || fail "the master never reached the matchmaking"
wait_for "joined room-[0-9]+ as actor 1" "$dir/master.log" 10 || fail "the master made no room"
play ann "$drive"
play bob "$drive"
wait_for "Stage changed COUNTDOWN" "$dir/master.log" 40 || fail "the full room never counted down"
{ kill -9 "$master_pid" && wait "$master_pid"; } 2>/dev/null
for name in ann bob; do
  wait_for "Stage changed PLAYING" "$dir/$name.log" 10 || fail "$name was left in the countdown"
done
grep -q "The master left during the countdown" "$dir/ann.log" "$dir/bob.log" ||
  echo "note: the master's removal came after the countdown had ended"

for name in ann bob; do
  wait_for "Contest: item 0 goes to actor" "$dir/$name.log" 25 || fail "$name never saw the first item taken"
done
sleep 1
for name in ann bob; do
  wait_for "step=[0-9]+:wait|scenario: FAILED" "$dir/$name.log" 15
  grep -q "scenario: FAILED" "$dir/$name.log" && fail "$name's scenario failed"
done
ann_taker=$(sed -nE 's/.*Contest: item 0 goes to actor ([0-9]+).*/\1/p' "$dir/ann.log" | head -n 1)
bob_taker=$(sed -nE 's/.*Contest: item 0 goes to actor ([0-9]+).*/\1/p' "$dir/bob.log" | head -n 1)
[ "$ann_taker" = "$bob_taker" ] || fail "the screens disagree: actor $ann_taker for ann, $bob_taker for bob"
paid=$(cat "$dir/ann.log" "$dir/bob.log" | grep -c "Contest: item 0 goes to actor [0-9]* (250, ours")
[ "$paid" -eq 1 ] || fail "the first item paid $paid players"
claims=$(cat "$dir/ann.log" "$dir/bob.log" | grep -c "Item 0 driven into; claiming it")
refused=$(cat "$dir/ann.log" "$dir/bob.log" | grep -c "Contest: item 0 claimed by actor [0-9]*, already taken")
echo "the first item went to actor $ann_taker on both screens; $claims claim(s) sent, $refused refused on arrival"
[ "$refused" -eq $(((claims - 1) * 2)) ] || fail "$claims claims but $refused refusals"
echo "ok"
