# Sourced by the end-to-end scripts: waiting for a log line, and the room
# server started on a free port. The script provides $dir (its temporary
# folder), the array pids (stopped on exit) and fail MESSAGE.

# wait_for PATTERN FILE SECONDS: true once FILE holds a line matching PATTERN.
wait_for() {
  local tries=$(($3 * 20))
  for _ in $(seq "$tries"); do
    grep -qE "$1" "$2" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

# start_server SERVER TIMEOUT_MS: the room server on 127.0.0.1 at a port of
# the system's choosing, logging to $dir/server.log; sets port.
start_server() {
  "$1" --port 0 --timeout-ms "$2" >"$dir/server.log" 2>&1 &
  pids+=($!)
  wait_for "listening on 127\.0\.0\.1:[0-9]+" "$dir/server.log" 5 || fail "no server"
  port=$(sed -nE 's/.*listening on 127\.0\.0\.1:([0-9]+).*/\1/p' "$dir/server.log" | head -n 1)
}
