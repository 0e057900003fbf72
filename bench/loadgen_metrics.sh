#!/usr/bin/env bash
# The room server's /metrics against the load generator's own counts: scraped
# while the load runs (the rooms and players are there) and after it (every
# remote call sent arrived and went to each other member; no stream update
# was counted that was never sent).
# Usage: loadgen_metrics.sh DRIVETOWN_SERVER DRIVETOWN_LOADGEN
set -u
server=$1
loadgen=$2
dir=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; rm -rf "$dir"' EXIT
clients=20
room=10

fail() {
  echo "FAIL: $*"
  echo "--- server log"; tail -n 20 "$dir/server.log"
  echo "--- load generator"; cat "$dir/load.log" 2>/dev/null
  exit 1
}
# value FILE NAME: the number on the line that starts with NAME (0 when absent).
value() {
  awk -v name="$2" 'index($0, name " ") == 1 { print $NF; found = 1 } END { if (!found) print 0 }' "$1"
}

"$server" --port 0 --metrics 0 --allow-template LoadgenCar --max-players "$room" >"$dir/server.log" 2>&1 &
server_pid=$!
pids+=("$server_pid")
for _ in $(seq 100); do
  port=$(sed -nE 's/.*listening on 127\.0\.0\.1:([0-9]+).*/\1/p' "$dir/server.log" | head -n 1)
  metrics=$(sed -nE 's|.*metrics on http://127\.0\.0\.1:([0-9]+)/metrics.*|\1|p' "$dir/server.log" | head -n 1)
  [ -n "$port" ] && [ -n "$metrics" ] && break
  sleep 0.05
done
[ -n "$metrics" ] || fail "no metrics line"
url="http://127.0.0.1:$metrics/metrics"

curl -sf "$url" >"$dir/idle" || fail "no /metrics before the load"
grep -q '^# TYPE drivetown_tick_seconds histogram' "$dir/idle" || fail "no tick histogram"
[ "$(value "$dir/idle" drivetown_players)" = 0 ] || fail "players before any client"

"$loadgen" --server "127.0.0.1:$port" --clients "$clients" --room-size "$room" --seconds 3 --rounds 1 \
  --threads 2 >"$dir/load.log" 2>&1 &
load_pid=$!
pids+=("$load_pid")
# During the traffic: every player is in a room, and calls are coming in.
during=no
for _ in $(seq 100); do
  curl -sf "$url" >"$dir/during" || true
  if [ "$(value "$dir/during" drivetown_players)" = "$clients" ] &&
     [ "$(value "$dir/during" 'drivetown_messages_in_total{type="Rpc"}')" -gt 0 ]; then
    during=yes
    break
  fi
  sleep 0.1
done
[ "$during" = yes ] || fail "the scrape never saw $clients players exchanging calls"
[ "$(value "$dir/during" drivetown_rooms)" = $((clients / room)) ] || fail "rooms during the load"
[ "$(value "$dir/during" 'drivetown_connections{state="in_room"}')" = "$clients" ] || fail "connections in rooms"

wait "$load_pid" || fail "the load generator failed"
pids=("$server_pid")
curl -sf "$url" >"$dir/after" || fail "no /metrics after the load"

calls=$(sed -nE 's/.*: calls sent ([0-9]+), delivered ([0-9]+) of ([0-9]+).*/\1/p' "$dir/load.log")
streams=$(sed -nE 's/.*: streams sent ([0-9]+), delivered ([0-9]+) of.*/\1/p' "$dir/load.log")
streams_delivered=$(sed -nE 's/.*: streams sent ([0-9]+), delivered ([0-9]+) of.*/\2/p' "$dir/load.log")
[ -n "$calls" ] && [ "$calls" -gt 0 ] || fail "the load generator sent no calls"
rpc_in=$(value "$dir/after" 'drivetown_messages_in_total{type="Rpc"}')
rpc_out=$(value "$dir/after" 'drivetown_messages_out_total{type="RpcEvent"}')
stream_in=$(value "$dir/after" 'drivetown_messages_in_total{type="Stream"}')
stream_out=$(value "$dir/after" 'drivetown_messages_out_total{type="StreamEvent"}')
shed=$(value "$dir/after" drivetown_shed_stream_updates_total)
[ "$rpc_in" = "$calls" ] || fail "calls in: metrics $rpc_in, load generator $calls"
[ "$rpc_out" = $((calls * (room - 1))) ] || fail "calls out: metrics $rpc_out, expected $((calls * (room - 1)))"
[ "$stream_in" -le "$streams" ] && [ "$stream_in" -gt 0 ] || fail "streams in: metrics $stream_in of $streams sent"
[ "$stream_out" -ge "$streams_delivered" ] || fail "streams out $stream_out below the $streams_delivered delivered"
[ "$stream_out" = $((stream_in * (room - 1))) ] || fail "streams out $stream_out for $stream_in in"
[ "$shed" = 0 ] || fail "$shed stream updates shed at a light load"
[ "$(value "$dir/after" drivetown_tick_seconds_count)" -gt 0 ] || fail "no ticks observed"

kill -TERM "$server_pid"
wait "$server_pid" || fail "the server did not exit cleanly"
pids=()
echo "ok: $calls calls, $stream_in of $streams stream updates counted alike"
