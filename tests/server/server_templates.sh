#!/usr/bin/env bash
# drivetown-server's allowed network templates: with no option the car
# catalogue's (every "templateName" of data/cars.json), --allow-template
# overrides them, and a catalogue that names none stops the start with a
# reason.
# Usage: server_templates.sh PATH_TO_DRIVETOWN_SERVER PATH_TO_CARS_JSON
set -u
server=$1
cars=$2
dir=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$dir"' EXIT

fail() {
  echo "FAIL: $*"
  cat "$dir"/log* 2>/dev/null
  exit 1
}
wait_for() {
  for _ in $(seq 100); do
    grep -qE "$1" "$2" && return 0
    sleep 0.05
  done
  return 1
}
# Starts the server with the given options, waits for it to listen, stops it.
run() {
  local log=$1
  shift
  "$server" --port 0 "$@" >"$log" 2>&1 &
  pid=$!
  wait_for "listening on" "$log" || fail "no listening line with $*"
  kill -TERM "$pid"
  wait "$pid"
  pid=
}

expected=$(grep -oE '"templateName": *"[^"]*"' "$cars" | sed -E 's/.*: *"(.*)"/"\1"/' | paste -sd, - | sed 's/,/, /g')
[ -n "$expected" ] || fail "the catalogue names no template"

run "$dir/log.default"
grep -qF "network templates allowed: $expected" "$dir/log.default" || fail "default templates are not the catalogue's ($expected)"

run "$dir/log.override" --allow-template "Test Car"
grep -qF 'network templates allowed: "Test Car"' "$dir/log.override" || fail "--allow-template does not override"

echo '{"cars": [{"id": "x"}]}' >"$dir/empty.json"
"$server" --port 0 --catalogue "$dir/empty.json" >"$dir/log.empty" 2>&1
rc=$?
[ "$rc" -eq 1 ] || fail "a catalogue without templates exited $rc"
grep -q "cannot start: no network car templates to allow: .*no car names a network template" "$dir/log.empty" ||
  fail "no reason given for a catalogue without templates"
echo "ok"
