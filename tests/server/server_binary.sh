#!/usr/bin/env bash
# drivetown-server from the outside: it says where it listens, logs a load
# summary on SIGUSR1, refuses a port that is taken, and exits 0 on SIGTERM.
# Usage: server_binary.sh PATH_TO_DRIVETOWN_SERVER
set -u
server=$1
dir=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; rm -rf "$dir"' EXIT

fail() {
  echo "FAIL: $*"
  echo "--- server log"
  cat "$dir/log"
  exit 1
}
# wait_for PATTERN FILE: up to 5 s for a line matching PATTERN.
wait_for() {
  for _ in $(seq 100); do
    grep -qE "$1" "$2" && return 0
    sleep 0.05
  done
  return 1
}

"$server" --port 0 --max-rooms 3 --max-players 5 >"$dir/log" 2>&1 &
pid=$!
wait_for "listening on 127\.0\.0\.1:[0-9]+ \(3 rooms of up to 5 players" "$dir/log" || fail "no listening line"
port=$(sed -nE 's/.*listening on 127\.0\.0\.1:([0-9]+).*/\1/p' "$dir/log" | head -n 1)

kill -USR1 "$pid"
wait_for "load: 0 clients .*, 0 rooms, 0 players in rooms" "$dir/log" || fail "no load summary on SIGUSR1"

"$server" --port "$port" >"$dir/second" 2>&1
rc=$?
[ "$rc" -eq 1 ] || fail "a second server on port $port exited $rc"
grep -q "cannot listen on 127.0.0.1:$port" "$dir/second" || fail "no message for a taken port"

kill -TERM "$pid"
wait "$pid"
rc=$?
[ "$rc" -eq 0 ] || fail "exit $rc on SIGTERM"
grep -q "stopped" "$dir/log" || fail "no stopped line"
echo "ok"
