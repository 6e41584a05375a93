#!/usr/bin/env bash
# Plays the packed sample show headless to its end at 5 frames per second on a 640 x 480
# letterboxed screen, capturing every frame, and checks the exit status, the timeline's
# command lines and a few captured frames at known show times.
# Usage: demo_show_test.sh <lumenforge-demo> <music file> <frame_probe>
set -u
show=$(realpath "$1")
music=$(realpath "$2")
probe=$(realpath "$3")
fps=5
frame_ms=$((1000 / fps))

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# music.txt names the music by file name; the player looks for it in the current folder.
ln -s "$music" "$(basename "$music")"
export XDG_CONFIG_HOME="$work/config" SDL_AUDIODRIVER=dummy LUMENFORGE_FIXED_FPS=$fps \
    LUMENFORGE_CAPTURE="$work/capture"
unset DISPLAY WAYLAND_DISPLAY LUMENFORGE_LOSE_DEVICE_EVERY LUMENFORGE_MAX_FRAMES LUMENFORGE_SETTINGS
# The settings dialog accepts what the last run chose: 640 x 480 x 32 at 60 Hz, no FSAA.
mkdir -p config/lumenforge
cat >config/lumenforge/registry.ini <<'EOF'
[Software\Quellmoor\Demo Engine]
"Last Adapter"=dword:00000000
"Last Mode"=hex:80,02,00,00,e0,01,00,00,3c,00,00,00,16,00,00,00
"Last Multisampling"=hex:00,00,00,00
"Last Sound Device"=dword:00000000
EOF

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Every expected line, "\r\n" included, appears in the debug output in this order.
expect_lines_in_order() {
    local lines
    mapfile -t lines <stderr.txt
    local i=0 expected
    for expected in "$@"; do
        while [ $i -lt ${#lines[@]} ] && [ "${lines[$i]}" != "$expected"$'\r' ]; do
            i=$((i + 1))
        done
        if [ $i -ge ${#lines[@]} ]; then
            fail "line not found in order: '$expected'"
            return
        fi
        i=$((i + 1))
    done
}

"$show" 2>stderr.txt
status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
[ ! -e error_log.txt ] || fail "error_log.txt written: $(cat error_log.txt)"

# The command lines of demo/show/timeline.lfs, fired in list order.
expect_lines_in_order \
    "Lumenforge: Initialization completed successfully" \
    "   Command: @0:00:000 Animate( Image ) on chn 6" \
    "   Command: @0:00:000 Animate( CrossFade ) on chn 4" \
    "   Command: @0:00:000 Animate( Fade ) on chn 0" \
    "   Command: @0:02:000 Animate( Frame ) on chn 2" \
    "   Command: @0:03:000 Animate( Image ) on chn 1" \
    "   Command: @0:10:000 EnableChannel( 2, false )" \
    "   Command: @0:12:000 Animate( Image ) on chn 7" \
    "   Command: @0:12:000 Animate( CrossFade ) on chn 3" \
    "   Command: @0:14:000 EnableChannel( 2, true )" \
    "   Command: @0:16:000 Animate( Image ) on chn 5" \
    "   Command: @0:20:000 Animate( Image ) on chn 1"
# The last effects end at 30 s; the show stops at the first frame after that.
grep -qE $'^Lumenforge: Execution stops at 0:30:[0-9]{3}\r$' stderr.txt ||
    fail "no 'Execution stops at 0:30:...' line"
[ -s capture/audio.wav ] || fail "no captured music"

# Letterbox bars of 640 x 480 at 16:9: rows 0-59 and 420-479; the picture between.
probe_frame() { # <index> <left> <top> <right> <bottom> -> "width height max mean"
    "$probe" "$(printf 'capture/frame_%06d.png' "$1")" "${@:2}"
}
frames=$(ls capture | grep -c '^frame_.*\.png$')
# The loading picture fills the whole screen, bars included; every show frame keeps the
# bars black. So the show's first frame (demo time 0) follows the last lit-bar frame.
last_loading=-1
for ((i = 0; i < frames; i++)); do
    read -r width height bars _ < <(probe_frame $i 0 0 640 60) || { fail "frame $i unreadable"; break; }
    [ "$width" -eq 640 ] && [ "$height" -eq 480 ] || fail "frame $i is ${width}x$height"
    [ "$bars" -gt 0 ] && last_loading=$i
done
[ $last_loading -ge 0 ] || fail "no loading picture captured"
first=$((last_loading + 1))

# brightness <show time ms> <top> <bottom>: "max mean" of those rows of the frame shown then.
brightness() {
    local index=$((first + $1 / frame_ms))
    [ $index -lt "$frames" ] || { echo "0 0"; fail "no frame at $1 ms"; return; }
    probe_frame $index 0 "$2" 640 "$3" | cut -d' ' -f3-
}

# At 0 ms the fade shows only its black.
read -r max _ < <(brightness 0 0 480)
[ "$max" -le 2 ] || fail "frame at 0 ms is not black (max $max)"
# Title, rings and credits over the backdrop: a lit picture between black bars.
for ms in 5000 15000 22000 25000; do
    read -r top_bar _ < <(brightness $ms 0 60)
    read -r bottom_bar _ < <(brightness $ms 420 480)
    read -r _ picture < <(brightness $ms 60 420)
    [ "$top_bar" -eq 0 ] && [ "$bottom_bar" -eq 0 ] || fail "letterbox bars lit at $ms ms"
    [ "$picture" -ge 20 ] || fail "picture at $ms ms is dark (mean $picture)"
done
# The closing fade to black.
read -r _ lit < <(brightness 25000 60 420)
read -r _ fading < <(brightness 29800 60 420)
[ $((fading * 4)) -lt "$lit" ] || fail "no fade to black: mean $fading at 29.8 s, $lit at 25 s"

if [ $failures -ne 0 ]; then
    echo "--- debug output of the run ---" >&2
    cat stderr.txt >&2
    exit 1
fi
echo "sample show: ok ($frames frames)"
