#!/usr/bin/env bash
# Frame times of two builds of the game on the same view, run in turns so the
# machine's load falls on both alike: the city from the car's camera drawn
# offscreen at 1280 x 720 for 3 game seconds (180 frames), each run's
# "average frame ms" and the process's CPU seconds, then min/median/max of each.
#
#   bench/frame_compare.sh OLD_DRIVETOWN NEW_DRIVETOWN [ROUNDS] [extra game options...]
#
# The reference is usually a build of an older commit, e.g.
#   git archive <commit> | tar -x -C /tmp/ref && cmake -S /tmp/ref -B /tmp/ref/build ... && build drivetown
set -euo pipefail
old=$1
new=$2
rounds=${3:-5}
shift $(($# < 3 ? $# : 3))
shot=$(mktemp -d)
trap 'rm -rf "$shot"' EXIT

# run BINARY: prints "frame-ms cpu-seconds".
run() {
  local out
  out=$({ /usr/bin/time -f "cpu %U %S" "$1" --scene 1 --screenshot "$shot/frame.png" --seconds 3 \
    --width 1280 --height 720 "${@:2}"; } 2>&1)
  echo "$(grep 'average frame ms' <<<"$out" | awk '{print $4}') $(grep '^cpu' <<<"$out" | awk '{print $2 + $3}')"
}

# stats NAME VALUES...: min/median/max.
stats() {
  local name=$1
  shift
  printf '%s\n' "$@" | sort -g | awk -v name="$name" '{v[NR] = $1} END {
    printf "%-22s min %8.2f  median %8.2f  max %8.2f\n", name, v[1], v[int((NR + 1) / 2)], v[NR]}'
}

old_ms=() old_cpu=() new_ms=() new_cpu=()
for ((i = 0; i < rounds; i++)); do
  read -r ms cpu < <(run "$old" "$@")
  old_ms+=("$ms") old_cpu+=("$cpu")
  read -r ms cpu < <(run "$new" "$@")
  new_ms+=("$ms") new_cpu+=("$cpu")
done
stats "old frame ms" "${old_ms[@]}"
stats "new frame ms" "${new_ms[@]}"
stats "old cpu s (180 frames)" "${old_cpu[@]}"
stats "new cpu s (180 frames)" "${new_cpu[@]}"
