#!/usr/bin/env bash
# The sample show (or any content folder) played over and over by lf-preview --loop for a
# given time, niced, headless: prints lf-preview's figures line after each loop as it comes
# (wall time, resident memory, live GL objects, open descriptors) and closes with the change
# of each figure from the end of loop 1 to the end of the last loop, and its largest value.
# Usage: bench/loop/long_run.sh [options] CONTENT MUSIC LF-PREVIEW
#   --minutes M   how long to play (default 30)
#   --size WxH    back buffer size (default 320x180)
#   --fps N       the virtual clock at N frames per second instead of real time (loops then
#                 take as long as their frames take to draw)
# MUSIC is the file the show's music.txt names; it is linked into the scratch folder the
# preview runs in, as the player looks for it in the current directory.
set -euo pipefail
minutes=30 size=320x180 fps=
while [ $# -gt 0 ]; do
  case $1 in
    --minutes) minutes=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --fps) fps=$2; shift 2 ;;
    --*) echo "long_run: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
[ $# -eq 3 ] || { echo "usage: long_run.sh [options] CONTENT MUSIC LF-PREVIEW" >&2; exit 2; }
content=$(realpath "$1") music=$(realpath "$2") preview=$(realpath "$3")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
ln -s "$music" "$(basename "$music")"
settings=(XDG_CONFIG_HOME="$scratch/config" SDL_AUDIODRIVER=dummy)
[ -z "$fps" ] || settings+=(LUMENFORGE_FIXED_FPS="$fps")

echo "long_run: $content at $size for $minutes minutes${fps:+ at $fps frames per second}"
# timeout ends the preview (status 124); the lines before it are the run's figures.
timeout "$((minutes * 60))" env -u DISPLAY -u WAYLAND_DISPLAY "${settings[@]}" \
  nice -n 19 "$preview" "$content" --loop --size "$size" 2>&1 |
  grep --line-buffered '^lf-preview: loop ' | tee loops.txt || true

# "lf-preview: loop N: W ms, F frames, R kB resident, G GL objects, D descriptors"
awk '{ n = $3; sub(":", "", n); n += 0; wall[n] = $4; kb[n] = $8; gl[n] = $11; fd[n] = $14; last = n }
  END {
    if (last < 2) { print "long_run: fewer than two loops ended"; exit 1 }
    for (i = 1; i <= last; i++) {
      if (kb[i] + 0 > maxkb) maxkb = kb[i]; if (gl[i] + 0 > maxgl) maxgl = gl[i]; if (fd[i] + 0 > maxfd) maxfd = fd[i]
      if (i > 1) sum += wall[i]
    }
    printf "loops %d; mean wall time after loop 1: %.0f ms\n", last, sum / (last - 1)
    printf "from loop 1 to loop %d: resident %+d kB (largest %d kB), GL objects %+d (largest %d), descriptors %+d (largest %d)\n",
      last, kb[last] - kb[1], maxkb, gl[last] - gl[1], maxgl, fd[last] - fd[1], maxfd
  }' loops.txt
