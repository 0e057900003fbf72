#!/usr/bin/env bash
# Starts a room server and an echo server on free ports, runs the load
# generator against both, then stops them (both must exit 0).
# Usage: loadgen.sh DRIVETOWN_SERVER DRIVETOWN_LOADGEN [loadgen options...]
# TICK_MS (default 5) is the tick of both servers.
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

"$server" --port 0 --allow-template LoadgenCar --max-players 100 \
  --connections-per-address 4095 --rooms-per-address 1000000 --tick-ms "${TICK_MS:-5}" >"$dir/server.log" 2>&1 &
server_pid=$!
pids+=("$server_pid")
"$loadgen" --serve-echo 0 --tick-ms "${TICK_MS:-5}" >"$dir/echo.log" 2>&1 &
echo_pid=$!
pids+=("$echo_pid")
server_port=$(port_of "$dir/server.log") || { cat "$dir/server.log"; exit 1; }
echo_port=$(port_of "$dir/echo.log") || { cat "$dir/echo.log"; exit 1; }

"$loadgen" --server "127.0.0.1:$server_port" --echo "127.0.0.1:$echo_port" \
  --server-pid "$server_pid" --echo-pid "$echo_pid" "$@"
rc=$?

kill -TERM "$server_pid" "$echo_pid"
wait "$server_pid" || { echo "the server did not exit cleanly"; rc=1; }
wait "$echo_pid" || { echo "the echo server did not exit cleanly"; rc=1; }
pids=()
grep -E "refused|disconnecting" "$dir/server.log" | head -n 5
exit $rc
