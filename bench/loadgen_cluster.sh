#!/usr/bin/env bash
# Starts a cluster on this machine (a Redis of its own on a free port, with
# nothing saved; drivetown-server --master; ROOM_SERVERS room servers, 3 by
# default), runs the load generator against the master front, then stops
# everything (the servers must exit 0). LOG_DIR, when set, gets their logs;
# KILL_AFTER, below, kills a room server mid-run.
# Usage: loadgen_cluster.sh DRIVETOWN_SERVER DRIVETOWN_LOADGEN [loadgen options...]
set -u
server=$1
loadgen=$2
shift 2
dir=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; rm -rf "$dir"' EXIT

# port_of FILE: the port of the "listening on 127.0.0.1:PORT" line, once it is there.
port_of() {
  for _ in $(seq 100); do
    local port
    port=$(sed -nE 's/.*listening on 127\.0\.0\.1:([0-9]+).*/\1/p' "$1" | head -n 1)
    [ -n "$port" ] && { echo "$port"; return 0; }
    sleep 0.05
  done
  return 1
}

redis_port=
for _ in $(seq 20); do
  candidate=$((20000 + RANDOM % 20000))
  redis-server --port "$candidate" --bind 127.0.0.1 --save '' --appendonly no --dir "$dir" >"$dir/redis.log" 2>&1 &
  redis_pid=$!
  for _ in $(seq 50); do
    grep -q "Ready to accept connections" "$dir/redis.log" && break
    kill -0 "$redis_pid" 2>/dev/null || break
    sleep 0.05
  done
  if grep -q "Ready to accept connections" "$dir/redis.log"; then
    redis_port=$candidate
    pids+=("$redis_pid")
    break
  fi
  wait "$redis_pid" 2>/dev/null
done
[ -n "$redis_port" ] || { echo "cannot start redis-server"; cat "$dir/redis.log"; exit 1; }

common=(--port 0 --registry "127.0.0.1:$redis_port" --connections-per-address 4095)
"$server" --master "${common[@]}" >"$dir/master.log" 2>&1 &
master_pid=$!
pids+=("$master_pid")
room_pids=()
for i in $(seq "${ROOM_SERVERS:-3}"); do
  "$server" "${common[@]}" --allow-template LoadgenCar --max-players 100 --rooms-per-address 1000000 \
    --tick-ms "${TICK_MS:-5}" >"$dir/room-$i.log" 2>&1 &
  room_pids+=($!)
  pids+=($!)
done
master_port=$(port_of "$dir/master.log") || { cat "$dir/master.log"; exit 1; }
for i in $(seq "${ROOM_SERVERS:-3}"); do port_of "$dir/room-$i.log" >/dev/null || { cat "$dir/room-$i.log"; exit 1; }; done
sleep 1.5  # every room server registered and read by the front

# KILL_AFTER=S: the first room server is killed (SIGKILL) S seconds into the run.
killed=
if [ -n "${KILL_AFTER:-}" ]; then
  (sleep "$KILL_AFTER"; kill -KILL "${room_pids[0]}") &
  killed=${room_pids[0]}
fi
"$loadgen" --server "127.0.0.1:$master_port" "$@"
rc=$?

kill -TERM "$master_pid" "${room_pids[@]}" 2>/dev/null
for pid in "$master_pid" "${room_pids[@]}"; do
  [ "$pid" = "$killed" ] && { wait "$pid"; continue; }
  wait "$pid" || { echo "a server did not exit cleanly"; rc=1; }
done
kill -TERM "$redis_pid"
wait "$redis_pid"
pids=()
[ -n "${LOG_DIR:-}" ] && cp "$dir"/*.log "$LOG_DIR"/
for f in "$dir"/room-*.log; do grep -cE "created by" "$f" | sed "s|^|$(basename "$f"): rooms created |"; done
grep -E "refused|disconnecting" "$dir"/*.log | head -n 5
exit $rc
