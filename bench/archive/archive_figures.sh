#!/usr/bin/env bash
# Figures for the appended archive, measured side by side on one mixed content folder (text,
# meshes, images): lf-pack's speed and size at each level against `tar c | gzip -9`, `tar c |
# xz -9` and `rar a -m5 -ma5` (RAR 5, when the rar command is there), the sizes per content
# kind (lf-pack -5 with and without PPMd blocks), and the player's archive load (DataArchive,
# timed inside the helper as the player loads at start-up, so no program start-up is counted)
# against `unrar t` on the same descrambled archive. With LF_PACK_BEFORE naming another lf-pack
# build, its sizes and speeds are listed beside this one's, each level of the two run one after
# the other. Speeds are given by the clock and by the processor time used (user + system), which
# a busy shared machine disturbs far less.
#   Usage: bench/archive/archive_figures.sh [build-dir] [megabytes]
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
[ -x /usr/bin/time ] || { echo "archive_figures: /usr/bin/time is missing (the time package)" >&2; exit 1; }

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

measure() { # command...: runs it, leaving its clock and processor seconds in $wall and $cpu
  local start
  start=$(date +%s.%N)
  /usr/bin/time -f "%U %S" -o "$work/times" "$@"
  wall=$(echo "$start $(date +%s.%N)" | awk '{print $2-$1}')
  cpu=$(awk 'END {print $1+$2}' "$work/times")
}
measure sh -c "cd '$work' && tar c content | gzip -9 > content.tar.gz"
gzip_bytes=$(stat -c %s "$work/content.tar.gz")
row() { # label bytes: the row of the last measured command
  printf '%-30s %12d %9.2f %9.2f %9.2f %9.2f  x%.3f gzip\n' "$1" "$2" "$wall" \
    "$(echo "$content_bytes $wall" | awk '{print $1/1e6/$2}')" "$cpu" \
    "$(echo "$content_bytes $cpu" | awk '{print $1/1e6/$2}')" "$(echo "$2 $gzip_bytes" | awk '{print $1/$2}')"
}
archive_bytes() { echo $(( $(stat -c %s "$1") - $(stat -c %s "$work/player") - 4 )); }

printf '%-30s %12s %9s %9s %9s %9s\n' "packing" "bytes" "seconds" "MB/s" "cpu s" "cpu MB/s"
row "tar c | gzip -9" "$gzip_bytes"
measure sh -c "cd '$work' && tar c content | xz -9 > content.tar.xz"
row "tar c | xz -9" "$(stat -c %s "$work/content.tar.xz")"
if command -v rar >/dev/null; then
  measure sh -c "cd '$work' && rar a -m5 -ma5 -idq content.rar content >/dev/null"
  row "rar a -m5 -ma5 (RAR 5)" "$(stat -c %s "$work/content.rar")"
fi
for options in "-0" "-1" "-2" "-3" "-5" "-5 --solid"; do
  for binary in ${LF_PACK_BEFORE:+"$LF_PACK_BEFORE"} "$pack"; do
    [ "$binary" = "$pack" ] && name="lf-pack" || name="before"
    measure "$binary" build "$work/content" --player "$work/player" -o "$work/show" --quiet --no-verify $options 2>/dev/null
    row "$name $options" "$(archive_bytes "$work/show")"
    [ "$binary" = "$pack" ] && cp "$work/show" "$work/show$options"
  done
done

echo
printf '%-16s %12s %12s %12s %12s %12s\n' "kind" "bytes" "gzip -9" "rar -m5 -ma5" "-5 --no-ppm" "lf-pack -5"
for kind in "$work"/content/*/; do
  kind=$(basename "$kind")
  mkdir -p "$work/kind/$kind"
  (cd "$work/content" && tar c "$kind" | gzip -9 > "$work/kind/$kind.tar.gz")
  rar_bytes="-"
  if command -v rar >/dev/null; then
    (cd "$work/content" && rar a -m5 -ma5 -idq "$work/kind/$kind.rar" "$kind" >/dev/null)
    rar_bytes=$(stat -c %s "$work/kind/$kind.rar")
  fi
  cp -r "$work/content/$kind" "$work/kind/$kind/"
  "$pack" build "$work/kind/$kind" --player "$work/player" -o "$work/kind/lz" --quiet --no-verify -5 --no-ppm 2>/dev/null
  "$pack" build "$work/kind/$kind" --player "$work/player" -o "$work/kind/show" --quiet --no-verify -5 2>/dev/null
  printf '%-16s %12d %12d %12s %12d %12d\n' "$kind" "$(du -sb --apparent-size "$work/content/$kind" | cut -f1)" \
    "$(stat -c %s "$work/kind/$kind.tar.gz")" "$rar_bytes" "$(archive_bytes "$work/kind/lz")" \
    "$(archive_bytes "$work/kind/show")"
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
