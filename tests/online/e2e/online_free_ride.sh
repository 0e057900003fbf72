#!/usr/bin/env bash
# Online free ride with real games: two headless games (one drives
# tests/scenarios/online_drive.txt, one watches) against a real
# drivetown-server on loopback, then again with both games behind
# udp_fault_proxy (100 ms added each way, 5 % of the datagrams lost each way,
# so the driver's state reaches the watcher 200 ms late, about one in ten
# lost on the way). Both games write a
# network trace; afterwards the watcher's replica of the driver's car is
# compared with the driver's own positions at the same wall-clock times:
# within 0.5 m on loopback and 2 m through the proxy. The watcher sees the
# lights, the left indicator and the horn; a third game joining after the
# lights came on sees them; killing the driver removes its car for the
# watcher within the server's timeout (2 s here), the 2 s its keepalive
# may take to notice, and 1 s for the removal to reach the watcher and show
# in its trace (a sanitizer build's frames are slow).
# Usage: online_free_ride.sh SERVER GAME PROXY SCENARIO
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
server=$1
game=$2
proxy=$3
scenario=$4
dir=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
  rm -rf "$dir"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  for f in "$dir"/*.log; do echo "--- $f"; tail -n 15 "$f"; done
  exit 1
}
now_ms() { date +%s%3N; }
# play NAME ADDRESS SECONDS [more options]: a headless game in free ride, in the background.
play() {
  local name=$1 address=$2 seconds=$3
  shift 3
  "$game" --headless --real-time --online --server "$address" --nickname "$name" --seconds "$seconds" \
    --data-dir "$dir/$name" --net-trace "$dir/$name.trace" "$@" >"$dir/$name.log" 2>&1 &
  pids+=($!)
  last_pid=$!
}
# The driver's car: its view id, from its own trace.
driver_view() { awk '$2 == "own" { print $3; exit }' "$1"; }
# max_error DRIVER_TRACE WATCHER_TRACE VIEW FROM_MS TO_MS: the largest distance between the
# watcher's replica and the driver's own position (interpolated) at the same times.
max_error() {
  awk -v view="$3" -v from="$4" -v to="$5" '
    FNR == NR { if ($2 == "own" && $3 == view) { n++; t[n] = $1; x[n] = $4; y[n] = $5; z[n] = $6 } next }
    $2 == "replica" && $3 == view && $1 >= from && $1 <= to {
      while (i < n && t[i + 1] <= $1) i++
      if (i < 1 || i >= n) next
      f = (t[i + 1] > t[i]) ? ($1 - t[i]) / (t[i + 1] - t[i]) : 0
      dx = $4 - (x[i] + f * (x[i + 1] - x[i])); dy = $5 - (y[i] + f * (y[i + 1] - y[i]))
      dz = $6 - (z[i] + f * (z[i + 1] - z[i]))
      d = sqrt(dx * dx + dy * dy + dz * dz); m++
      if (d > worst) worst = d
    }
    END { printf "%.3f %d\n", worst, m }' "$1" "$2"
}
# Whether the driver's car moved at all (more than 10 m) in its own trace.
moved() { awk -v view="$2" '$2 == "own" && $3 == view { if (!s) { s = 1; z0 = $6; x0 = $4 } d = ($6 - z0) ^ 2 + ($4 - x0) ^ 2; if (d > m) m = d } END { exit !(m > 100) }' "$1"; }

start_server "$server" 2000
last_line=$(grep -c '' "$scenario")

# --- on loopback: watch, drive, join late, kill the driver
play watcher "127.0.0.1:$port" 60
watcher_pid=$last_pid
wait_for "own [0-9]+ " "$dir/watcher.trace" 20 || fail "the watcher has no car"
play driver "127.0.0.1:$port" 120 --scenario "$scenario"
driver_pid=$last_pid
wait_for "own [0-9]+ .* lights=1 indicator=2" "$dir/driver.trace" 30 || fail "the driver never switched lights and indicator on"
play late "127.0.0.1:$port" 8
late_pid=$last_pid
wait_for "step=$last_line:wait" "$dir/driver.log" 60 || fail "the driver's scenario did not reach its last step"
sleep 1
kill -9 "$driver_pid"
killed=$(now_ms)
wait "$late_pid"
sleep 7
kill "$watcher_pid"

view=$(driver_view "$dir/driver.trace")
[ -n "$view" ] || fail "no view id for the driver's car"
moved "$dir/driver.trace" "$view" || fail "the driver's car did not move"
first=$(awk -v v="$view" '$2 == "replica" && $3 == v { print $1; exit }' "$dir/watcher.trace")
[ -n "$first" ] || fail "the watcher never showed the driver's car"
read -r worst samples < <(max_error "$dir/driver.trace" "$dir/watcher.trace" "$view" $((first + 1000)) $((killed - 200)))
echo "loopback: largest replica error ${worst} m over ${samples} samples"
[ "$samples" -ge 50 ] || fail "too few samples compared ($samples)"
awk -v w="$worst" 'BEGIN { exit !(w <= 0.5) }' || fail "the replica strayed ${worst} m on loopback"
for signal in "lights=1" "indicator=2" "horn=1"; do
  grep -qE "replica $view .*$signal" "$dir/watcher.trace" || fail "the watcher never saw $signal"
done
grep -qE "replica $view .*lights=1 indicator=2" "$dir/late.trace" || fail "the late joiner did not see the lights"
gone=$(awk -v v="$view" '$2 == "replica" && $3 == v { t = $1 } END { print t }' "$dir/watcher.trace")
echo "the driver's car was last shown $((gone - killed)) ms after its game was killed"
removal_ms=5000
[ $((gone - killed)) -le $removal_ms ] || fail "the killed driver's car stayed $((gone - killed)) ms"
after=$(awk -v k="$killed" -v r="$removal_ms" '$1 > k + r + 500' "$dir/watcher.trace" | wc -l)
[ "$after" -gt 0 ] || fail "the watcher's trace ended before the timeout could be seen"

# --- through the fault proxy
"$proxy" --listen-port 0 --server-port "$port" --delay-ms 100 --loss 5 --seconds 90 >"$dir/proxy.log" 2>&1 &
pids+=($!)
wait_for "proxy listening on 127\.0\.0\.1:[0-9]+" "$dir/proxy.log" 5 || fail "no proxy"
pport=$(sed -nE 's/.*proxy listening on 127\.0\.0\.1:([0-9]+).*/\1/p' "$dir/proxy.log" | head -n 1)
rm -f "$dir"/watcher.* "$dir"/driver.*
rm -rf "$dir/watcher" "$dir/driver"
play watcher "127.0.0.1:$pport" 60
watcher_pid=$last_pid
wait_for "own [0-9]+ " "$dir/watcher.trace" 30 || fail "the watcher has no car through the proxy"
play driver "127.0.0.1:$pport" 120 --scenario "$scenario"
driver_pid=$last_pid
wait_for "replica [0-9]+ " "$dir/watcher.trace" 30 || fail "the watcher never showed the driver's car (proxy)"
wait_for "step=$last_line:wait" "$dir/driver.log" 60 || fail "the driver's scenario did not reach its last step (proxy)"
sleep 1
end=$(now_ms)
kill -9 "$driver_pid" "$watcher_pid"
view=$(driver_view "$dir/driver.trace")
first=$(awk -v v="$view" '$2 == "replica" && $3 == v { print $1; exit }' "$dir/watcher.trace")
[ -n "$first" ] || fail "the watcher never showed the driver's car (proxy)"
read -r worst samples < <(max_error "$dir/driver.trace" "$dir/watcher.trace" "$view" $((first + 1000)) "$end")
echo "proxy: largest replica error ${worst} m over ${samples} samples"
[ "$samples" -ge 50 ] || fail "too few samples compared through the proxy ($samples)"
awk -v w="$worst" 'BEGIN { exit !(w <= 2.0) }' || fail "the replica strayed ${worst} m through the proxy"
echo "ok"
