#!/usr/bin/env bash
# Frames per second of lf-capture (frames streamed to the encoder) against the player's PNG
# capture (LUMENFORGE_CAPTURE) of the same show at the same size and frame rate, run by
# turns in one invocation so that a busy machine weighs on both alike.
# Usage: bench/capture/capture_figures.sh [options] SHOW LF-CAPTURE
#   --size WxH       frame size (default 640x360)
#   --fps N          frame rate of the virtual clock (default 30)
#   --frames N       frames per run (default 300)
#   --runs N         runs of each path (default 3)
# The music must lie in the current directory, as the player looks for it there.
set -euo pipefail
size=640x360 fps=30 frames=300 runs=3
while [ $# -gt 0 ]; do
  case $1 in
    --size) size=$2; shift 2 ;;
    --fps) fps=$2; shift 2 ;;
    --frames) frames=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --*) echo "capture_figures: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
[ $# -eq 2 ] || { echo "usage: capture_figures.sh [options] SHOW LF-CAPTURE" >&2; exit 2; }
show=$(realpath "$1") capture=$(realpath "$2")
width=${size%x*} height=${size#*x}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The settings lf-capture gives its runs: the size at 60 Hz in X8R8G8B8 (22), no multisampling.
hex_word() { printf '%02x,%02x,%02x,%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
mkdir -p "$scratch/config/lumenforge"
cat >"$scratch/config/lumenforge/registry.ini" <<INI
[Software\\Quellmoor\\Demo Engine]
"Last Mode"=hex:$(hex_word "$width"),$(hex_word "$height"),$(hex_word 60),$(hex_word 22)
"Last Multisampling"=hex:$(hex_word 0)
INI

seconds_of() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || { echo "capture_figures: failed: $*" >&2; exit 1; }
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

png_run() {
  rm -rf "$scratch/png"
  env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$scratch/config" SDL_AUDIODRIVER=dummy \
    LUMENFORGE_FIXED_FPS="$fps" LUMENFORGE_SIZE="$size" LUMENFORGE_MAX_FRAMES="$frames" \
    LUMENFORGE_CAPTURE="$scratch/png" "$show"
}

video_run() {
  "$capture" "$show" -o "$scratch/video.mp4" --size "$size" --fps "$fps" --to "$((frames * 1000 / fps))"
}

echo "capture_figures: $frames frames at $size, $fps fps, $runs runs each ($(nproc) cores)"
printf '%-14s %10s %10s\n' path seconds "frames/s"
png_total=0 video_total=0
for run in $(seq "$runs"); do
  png=$(seconds_of png_run)
  video=$(seconds_of video_run)
  png_total=$(echo "$png_total + $png" | bc)
  video_total=$(echo "$video_total + $video" | bc)
  printf '%-14s %10.2f %10.1f\n' "png #$run" "$png" "$(echo "$frames / $png" | bc -l)"
  printf '%-14s %10.2f %10.1f\n' "lf-capture #$run" "$video" "$(echo "$frames / $video" | bc -l)"
done
printf '%-14s %10.2f %10.1f\n' "png" "$png_total" "$(echo "$frames * $runs / $png_total" | bc -l)"
printf '%-14s %10.2f %10.1f\n' "lf-capture" "$video_total" "$(echo "$frames * $runs / $video_total" | bc -l)"
