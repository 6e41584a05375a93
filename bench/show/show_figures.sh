#!/usr/bin/env bash
# Speed of the packed sample show on this machine's OpenGL (Mesa llvmpipe without a GPU),
# headless on the fixed clock without capture: wall time, presented frames and frames per
# second for each player given, run by turns so that a busy machine weighs on all of them
# alike, with the fragments that passed their tests and the draws of an average frame (from the
# device's LUMENFORGE_FRAME_STATS report). With --perf, one more run of each under perf tells the
# share of CPU time spent in the player's own code (its executable, against the GL driver, its
# compiled shaders and the rest). Players compared this way must carry the same show.
# Usage: bench/show/show_figures.sh [options] player...
#   --mode WxH       display mode (default 1280x720)
#   --samples N      multisampling asked for, as the settings dialog remembers it (default 0)
#   --fps N          the fixed clock's frame rate (default 60)
#   --frames N       stop after N presented frames (default: the whole show)
#   --runs N         runs of each player (default 3)
#   --perf           also the share of CPU time in the player's own code (needs perf)
#   --gles           also run each player on OpenGL ES 3.0 (LUMENFORGE_GLES=1, the flavour of
#                    a browser's WebGL 2), as a row "<player> (ES)"
#   --by-second      also a table per second of the run (frames at the fixed rate, so the
#                    loading screen's frames come first): milliseconds per frame of each
#                    player's last run, with its fragments and draws per frame
# The music must lie in the current directory, as the player looks for it there.
set -euo pipefail
mode=1280x720 samples=0 fps=60 frames=0 runs=3 perf=0 by_second=0 apis="0"
while [ $# -gt 0 ]; do
  case $1 in
    --mode) mode=$2; shift 2 ;;
    --samples) samples=$2; shift 2 ;;
    --fps) fps=$2; shift 2 ;;
    --frames) frames=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --perf) perf=1; shift ;;
    --gles) apis="0 1"; shift ;;
    --by-second) by_second=1; shift ;;
    --*) echo "show_figures: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: show_figures.sh [options] player..." >&2; exit 2; }
width=${mode%x*} height=${mode#*x}

# A registry value of n little-endian 32-bit words, as "hex:.." bytes.
hex_words() {
  local out="" word
  for word in "$@"; do
    out+=$(printf '%02x,%02x,%02x,%02x,' $((word & 255)) $((word >> 8 & 255)) \
      $((word >> 16 & 255)) $((word >> 24 & 255)))
  done
  echo "hex:${out%,}"
}

config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
mkdir -p "$config/lumenforge"
# The settings of an earlier run: the mode at 60 Hz in X8R8G8B8 (22), and the samples.
cat >"$config/lumenforge/registry.ini" <<INI
[Software\\Quellmoor\\Demo Engine]
"Last Mode"=$(hex_words "$width" "$height" 60 22)
"Last Multisampling"=$(hex_words "$samples")
INI

# Runs a player headless on the fixed clock with frame statistics, stderr to $1, the frame
# log to $2 (or none when empty).
play() {
  local log=$1 frame_log=$2
  shift 2
  env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$config" SDL_AUDIODRIVER=dummy \
    LUMENFORGE_SETTINGS=accept LUMENFORGE_FIXED_FPS="$fps" LUMENFORGE_FRAME_STATS=1 \
    ${frame_log:+LUMENFORGE_FRAME_LOG=$frame_log} \
    ${frames:+LUMENFORGE_MAX_FRAMES=$frames} "$@" 2>"$log" >/dev/null || true
}

# One run: "<seconds> <frames> <fragments per frame> <draws per frame>"; frames counted from the
# fixed clock's show time when the run is not cut short.
run_once() {
  local player=$1 frame_log=$2 gles=$3 log start end
  log=$(mktemp)
  start=$(date +%s.%N)
  play "$log" "$frame_log" env LUMENFORGE_GLES="$gles" "$player"
  end=$(date +%s.%N)
  local count=$frames
  if [ -z "$frames" ]; then
    # "Execution stops at m:ss:mmm": the show's frames up to then.
    count=$(grep -aoE 'Execution stops at [0-9]+:[0-9]{2}:[0-9]{3}' "$log" | tail -n1 |
      awk -v fps="$fps" '{split($4, t, ":"); print int((t[1] * 60 + t[2] + t[3] / 1000) * fps)}')
  fi
  local stats
  # No report on ES, which counts no fragments: "-" in the table.
  stats=$(grep -aoE '[0-9]+ fragments per frame .* [0-9.]+ draws per frame' "$log" | tail -n1 |
    awk '{print $1, $(NF-3)}' || true)
  rm -f "$log"
  echo "$start $end ${count:-0} ${stats:-- -}" | awk '{printf "%.2f %d %s %s\n", $2 - $1, $3, $4, $5}'
}

# Share of CPU samples (percent) in the player's own executable over one run under perf.
own_code_share() {
  local player=$1 gles=$2 data log
  data=$(mktemp) log=$(mktemp)
  play "$log" "" env LUMENFORGE_GLES="$gles" perf record -q -F 499 -o "$data" "$player"
  perf report -i "$data" --no-children --sort dso --stdio 2>/dev/null |
    awk -v dso="$(basename "$player")" '$2 == dso {gsub("%", "", $1); share += $1}
      END {printf "%.2f\n", share}'
  rm -f "$data" "$log"
}

[ "$frames" -eq 0 ] && frames=""
printf '%s at %s, %s samples, fixed %s fps%s, %s runs each\n' "show" "$mode" "$samples" "$fps" \
  "${frames:+, first $frames frames}" "$runs"
# Each row: a player on one OpenGL flavour ("<player> (ES)" on ES 3.0).
rows=()
for player in "$@"; do
  for gles in $apis; do rows+=("$player|$gles"); done
done
label() { [ "${1#*|}" = 1 ] && echo "${1%|*} (ES)" || echo "${1%|*}"; }
declare -A times counts fragments draws shares
for ((r = 1; r <= runs; r++)); do
  index=0
  for row in "${rows[@]}"; do
    index=$((index + 1))
    frame_log=""
    [ "$by_second" -eq 1 ] && frame_log="$config/$index.frames"
    read -r seconds count fragment_count draw_count < <(run_once "${row%|*}" "$frame_log" "${row#*|}")
    times[$row]+="$seconds "
    counts[$row]=$count fragments[$row]=$fragment_count draws[$row]=$draw_count
  done
done
if [ "$perf" -eq 1 ]; then
  for row in "${rows[@]}"; do shares[$row]=$(own_code_share "${row%|*}" "${row#*|}"); done
fi
printf '%-32s %7s %8s %8s %8s %11s %7s %6s\n' player frames "best s" "worst s" "best fps" \
  "frags/frame" "draws" "own %"
for row in "${rows[@]}"; do
  echo "${times[$row]}" | awk -v p="$(label "$row")" -v n="${counts[$row]}" \
    -v f="${fragments[$row]}" -v d="${draws[$row]}" -v o="${shares[$row]:--}" '{
    best = $1; worst = $1
    for (i = 2; i <= NF; i++) { if ($i < best) best = $i; if ($i > worst) worst = $i }
    printf "%-32s %7d %8.2f %8.2f %8.2f %11s %7s %6s\n", p, n, best, worst,
      (best > 0 ? n / best : 0), f, (d == "-" ? d : sprintf("%.1f", d)), o }'
done

if [ "$by_second" -eq 1 ]; then
  echo
  echo "per second of the run (last run of each): ms per frame / M fragments / draws per frame"
  index=0
  for row in "${rows[@]}"; do
    index=$((index + 1))
    printf '%-32s\n' "$(label "$row")"
    # Frame log lines: frame milliseconds fragments draws.
    awk -v fps="$fps" '{s = int($1 / fps); n[s]++; ms[s] += $2; f[s] += $3; d[s] += $4
        if (s > last) last = s }
      END {for (s = 0; s <= last; s++) if (n[s])
        printf "  %4d s %8.1f ms %7.2f M %8.1f draws\n", s, ms[s] / n[s], f[s] / n[s] / 1e6, d[s] / n[s]}' \
      "$config/$index.frames"
  done
fi
