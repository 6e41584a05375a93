#!/usr/bin/env bash
# Plays the packed sample show headless twice at 5 frames per second, once as it is and once
# with the device lost every 10 presented frames, and checks that the lossy run ends normally
# and shows the same pictures at the same show times.
# Usage: soak_show_test.sh lose-every-10 (programs: see show_test_lib.sh, and LF_DEMO_SHOW and
# LF_DEMO_MUSIC, the packed show and its music)
scenario=$1
source "$(dirname "$0")/show_test_lib.sh"
[ "$scenario" = lose-every-10 ] || { echo "unknown scenario $scenario" >&2; exit 2; }

cp "$LF_DEMO_SHOW" show
ln -s "$LF_DEMO_MUSIC" "$(basename "$LF_DEMO_MUSIC")"

run_show LUMENFORGE_FIXED_FPS=5 LUMENFORGE_CAPTURE=steady
expect_status 0
mv stderr.txt steady.txt
run_show LUMENFORGE_FIXED_FPS=5 LUMENFORGE_CAPTURE=lossy LUMENFORGE_LOSE_DEVICE_EVERY=10
expect_status 0
expect_no_error_log
expect_line_matching stderr.txt '^Lumenforge: Restoring lost device @0:2[0-9]:[0-9]{3}'
expect_line_matching stderr.txt '^Lumenforge: Execution stops at 0:30:[0-9]{3}'

# The index of the first show frame of a capture: the one after the last loading picture
# (the loading picture lights the letterbox bars, which show frames keep black).
first_show_frame() {
    local frames last=-1 i bars
    frames=$(find "$1" -name 'frame_*.png' | wc -l)
    for ((i = 0; i < frames; i++)); do
        read -r _ _ bars _ < <("$LF_FIXTURE" region "$(printf '%s/frame_%06d.png' "$1" $i)" 0 0 640 60)
        [ "${bars:-0}" -gt 0 ] && last=$i
    done
    echo $((last + 1)) $((frames - last - 1))
}
read -r steady_first steady_count < <(first_show_frame steady)
read -r lossy_first lossy_count < <(first_show_frame lossy)
[ "$steady_count" -ge 150 ] || fail "the steady run shows $steady_count frames"
[ "$lossy_count" -eq "$steady_count" ] || fail "the lossy run shows $lossy_count frames, the steady one $steady_count"

# Show frame k of both runs is drawn at the same show time: a restore draws the frame the
# loss kept from the screen at that frame's time, and the blank frame it presents to clear the
# new swap chain is no frame of the show. So every frame is the same, pixel for pixel.
for ((k = 0; k < steady_count; k++)); do
    read -r largest apart < <("$LF_FIXTURE" difference "$(printf 'steady/frame_%06d.png' $((steady_first + k)))" \
        "$(printf 'lossy/frame_%06d.png' $((lossy_first + k)))")
    [ "${apart:-1}" -eq 0 ] || fail "show frame $k ($((k * 200)) ms): $apart pixels differ (by up to $largest)"
done

finish "$scenario ($steady_count frames)"
