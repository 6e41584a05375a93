#!/usr/bin/env bash
# Figures for the appended archive, measured side by side on one mixed content folder (text,
# meshes, images): lf-pack's speed and size at each level against `tar c | gzip -9`, and the
# player's archive load (DataArchive, timed inside the helper as the player loads at start-up,
# so no program start-up is counted) against `unrar t` on the same descrambled archive.  Usage: bench/archive/archive_figures.sh [build-dir] [megabytes]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
megabytes=${2:-50}
pack=$build/tools/lf-pack/lf-pack
helper=$build/bench/archive/archive_bench_helper
for tool in "$pack" "$helper"; do
  [ -x "$tool" ] || { echo "archive_figures: $tool is missing; build first" >&2; exit 1; }
done
command -v unrar >/dev/null || { echo "archive_figures: the unrar command is missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$helper" corpus "$work/content" "$megabytes"
content_bytes=$(du -sb --apparent-size "$work/content" | cut -f1)
printf '#!/bin/sh\necho stand-in player\n' > "$work/player"

seconds() { # the best of three runs of a command, in seconds
  local best=""
  for _ in 1 2 3; do
    local start end
    start=$(date +%s.%N); "$@" >/dev/null; end=$(date +%s.%N)
    best=$(echo "$start $end ${best:-}" | awk '{d=$2-$1; if ($3=="" || d<$3) print d; else print $3}')
  done
  echo "$best"
}

start=$(date +%s.%N)
(cd "$work" && tar c content | gzip -9 > content.tar.gz)
gzip_seconds=$(echo "$start $(date +%s.%N)" | awk '{print $2-$1}')
gzip_bytes=$(stat -c %s "$work/content.tar.gz")
printf '%-26s %12s %9s %9s\n' "packing" "bytes" "seconds" "MB/s"
printf '%-26s %12d %9.2f %9.2f\n' "tar c | gzip -9" "$gzip_bytes" "$gzip_seconds" \
  "$(echo "$content_bytes $gzip_seconds" | awk '{print $1/1e6/$2}')"
for options in "-0" "-1" "-3" "-5" "-5 --solid"; do
  start=$(date +%s.%N)
  "$pack" build "$work/content" --player "$work/player" -o "$work/show" --quiet --no-verify $options
  pack_seconds=$(echo "$start $(date +%s.%N)" | awk '{print $2-$1}')
  show_bytes=$(( $(stat -c %s "$work/show") - $(stat -c %s "$work/player") - 4 ))
  printf '%-26s %12d %9.2f %9.2f\n' "lf-pack build $options" "$show_bytes" "$pack_seconds" \
    "$(echo "$content_bytes $pack_seconds" | awk '{print $1/1e6/$2}')"
  cp "$work/show" "$work/show$options"
done

echo
printf '%-26s %9s %9s\n' "loading (best of 3)" "player" "unrar t" 
for options in "-1" "-5" "-5 --solid"; do
  "$helper" descramble "$work/show$options" "$work/archive.rar"
  player=$("$helper" load "$work/show$options" 3 | cut -d' ' -f1)
  unrar_t=$(seconds unrar t -idq "$work/archive.rar")
  printf '%-26s %9.3f %9.3f  ratio %.2f\n' "show $options" "$player" "$unrar_t" \
    "$(echo "$player $unrar_t" | awk '{print $1/$2}')"
done
