#!/usr/bin/env bash
# Plays the packed sample show headless to its end at 5 frames per second on the 640 x 480
# screen of show_test_lib.sh (letterboxed by the show to a 640 x 360 picture), capturing every
# frame, and checks the exit status, the timeline's command lines and a few captured frames
# at known show times, among them the three 3D scenes of its second half.
# Usage: demo_show_test.sh sample (programs: see show_test_lib.sh, and LF_DEMO_SHOW and
# LF_DEMO_MUSIC, the packed show and its music)
scenario=$1
source "$(dirname "$0")/show_test_lib.sh"
[ "$scenario" = sample ] || { echo "unknown scenario $scenario" >&2; exit 2; }

fps=5
frame_ms=$((1000 / fps))
cp "$LF_DEMO_SHOW" show
# music.txt names the music by file name; the player looks for it in the current folder.
ln -s "$LF_DEMO_MUSIC" "$(basename "$LF_DEMO_MUSIC")"
run_show LUMENFORGE_FIXED_FPS=$fps LUMENFORGE_CAPTURE=capture
expect_status 0
expect_no_error_log

# The command lines of demo/show/timeline.lfs, fired in list order.
expect_lines_in_order stderr.txt "${startup_lines[@]}" \
    "   Command: @0:00:000 Animate( Image ) on chn 6" \
    "   Command: @0:00:000 Animate( CrossFade ) on chn 4" \
    "   Command: @0:00:000 Animate( Fade ) on chn 0" \
    "   Command: @0:00:000 Animate( StencilWorks ) on chn 7" \
    "   Command: @0:00:000 Animate( StencilWorks ) on chn 5" \
    "   Command: @0:02:000 Animate( Frame ) on chn 2" \
    "   Command: @0:03:000 Animate( Image ) on chn 1" \
    "   Command: @0:06:000 Animate( DeformTarget ) on chn 3" \
    "   Command: @0:10:000 EnableChannel( 2, false )" \
    "   Command: @0:12:000 Animate( Image ) on chn 7" \
    "   Command: @0:12:000 Animate( CrossFade ) on chn 3" \
    "   Command: @0:12:000 Animate( Blur ) on chn 5" \
    "   Command: @0:14:000 EnableChannel( 2, true )" \
    "   Command: @0:15:000 EnableClear( 1, true )" \
    "   Command: @0:15:000 Animate( Scene hall.scn ) on chn 6" \
    "   Command: @0:16:000 Animate( Image ) on chn 5" \
    "   Command: @0:17:000 Animate( Image ) on chn 1" \
    "   Command: @0:19:500 Animate( Scene totem.scn ) on chn 6" \
    "   Command: @0:22:500 Animate( Scene vault.scn ) on chn 6" \
    "   Command: @0:24:000 Animate( Scroll ) on chn 5" \
    "   Command: @0:26:000 Animate( RadialBlur ) on chn 3"
# The blur's first frame tells how many texture stages it blends per draw.
expect_line_matching stderr.txt '^Lumenforge: Blur effect performed using [124] blending stages'
# The last effects end at 30 s; the show stops at the first frame after that.
expect_line_matching stderr.txt '^Lumenforge: Execution stops at 0:30:[0-9]{3}'
[ -s capture/audio.wav ] || fail "no captured music"

# region <frame index> <left> <top> <right> <bottom> -> "width height max mean"
region() {
    "$LF_FIXTURE" region "$(printf 'capture/frame_%06d.png' "$1")" "${@:2}"
}
frames=$(find capture -name 'frame_*.png' | wc -l)
# The loading picture fills the whole screen, bars included; every show frame keeps the
# letterbox bars (rows 0-59 and 420-479) black. So the show's first frame, at demo time 0,
# follows the last frame with lit bars.
last_loading=-1
for ((i = 0; i < frames; i++)); do
    read -r width height bars _ < <(region $i 0 0 640 60) || { fail "frame $i unreadable"; break; }
    [ "$width" -eq 640 ] && [ "$height" -eq 480 ] || fail "frame $i is ${width}x$height"
    [ "$bars" -gt 0 ] && last_loading=$i
done
[ $last_loading -ge 0 ] || fail "no loading picture captured"
first=$((last_loading + 1))

# brightness <show time ms> <top> <bottom>: "max mean" of those rows of the frame shown then.
brightness() {
    local index=$((first + $1 / frame_ms))
    if [ $index -ge "$frames" ]; then
        fail "no frame at $1 ms"
        echo "0 0"
        return
    fi
    region $index 0 "$2" 640 "$3" | cut -d' ' -f3-
}

# At 0 ms the fade shows only its black.
read -r max _ < <(brightness 0 0 480)
[ "$max" -le 2 ] || fail "frame at 0 ms is not black (max $max)"
# At 2.6 s the iris mask has opened the backdrop in the middle of the picture only: its
# corners are still black.
read -r _ _ _ middle < <(region $((first + 2600 / frame_ms)) 280 210 360 270)
read -r _ _ _ corner < <(region $((first + 2600 / frame_ms)) 0 60 80 110)
[ "$middle" -ge $((corner + 20)) ] || fail "no iris at 2.6 s: middle mean $middle, corner mean $corner"
# Title, rings and credits over the backdrop: a lit picture between black bars.
for ms in 5000 15000 22000 25000; do
    read -r top_bar _ < <(brightness $ms 0 60)
    read -r bottom_bar _ < <(brightness $ms 420 480)
    read -r _ picture < <(brightness $ms 60 420)
    [ "$top_bar" -eq 0 ] && [ "$bottom_bar" -eq 0 ] || fail "letterbox bars lit at $ms ms"
    [ "$picture" -ge 20 ] || fail "picture at $ms ms is dark (mean $picture)"
done
# The scene, from 15 s on: a lit floor under the dark, fogged background, and a picture whose
# parts change from frame to frame as the camera flies (0.6 s apart, before the grid overlay
# comes in at 16 s).
read -r max picture < <(brightness 15200 60 420)
read -r _ background < <(brightness 15200 60 180)
read -r _ floor < <(brightness 15200 300 420)
[ "$max" -ge 200 ] && [ "$picture" -ge 40 ] || fail "scene at 15.2 s is not lit (max $max, mean $picture)"
[ "$floor" -ge $((background + 20)) ] || fail "scene at 15.2 s: floor (mean $floor) not above the background ($background)"
# cell_means <show time ms>: the mean brightness of each of 4 x 3 cells of the picture area.
cell_means() {
    local index=$((first + $1 / frame_ms)) top left
    for top in 60 180 300; do
        for left in 0 160 320 480; do
            region $index $left $top $((left + 160)) $((top + 120)) | cut -d' ' -f4
        done
    done | tr '\n' ' '
}
read -r -a before < <(cell_means 15200)
read -r -a after < <(cell_means 15800)
changed=0
for i in "${!before[@]}"; do
    difference=$((before[i] - after[i]))
    [ ${difference#-} -ge 4 ] && changed=$((changed + 1))
done
[ $changed -ge 3 ] || fail "the scene hardly moves from 15.2 s to 15.8 s: cells ${before[*]} then ${after[*]}"

# The totem imported from a model, at 21 s: its banded stem stands lit in the middle of the
# picture, between the lines of the credits, above the darker background beside it.
read -r _ _ stem_max stem < <(region $((first + 21000 / frame_ms)) 290 260 350 330)
read -r _ _ _ beside < <(region $((first + 21000 / frame_ms)) 40 260 120 330)
[ "$stem_max" -ge 200 ] && [ "$stem" -ge $((beside + 15)) ] ||
    fail "totem at 21 s: no lit stem in the middle (max $stem_max, mean $stem beside $beside)"

# The vault, at 23.8 s (the credits almost gone, the scroller not yet in): under the lights
# the floor holds the projected pictures at full brightness while the floor nearer the
# camera lies in the dark.
read -r _ _ lit_max lit < <(region $((first + 23800 / frame_ms)) 188 250 562 350)
read -r _ _ _ unlit < <(region $((first + 23800 / frame_ms)) 40 380 300 415)
[ "$lit_max" -ge 200 ] || fail "vault at 23.8 s has no brightly lit floor (max $lit_max)"
[ "$unlit" -le 35 ] && [ "$lit" -ge $((unlit * 2)) ] ||
    fail "vault at 23.8 s: lit floor mean $lit not well above the dark floor's $unlit"

# At 17 s the outline of channel 2 is drawn opaque over the cross-fades and only the fully
# transparent fade comes after it: each edge of the picture area is 88AACC (max CC, mean 170).
outline_frame=$((first + 17000 / frame_ms))
for edge in "0 60 640 61" "0 419 640 420" "0 60 1 420" "639 60 640 420"; do
    read -r _ _ max mean < <(region $outline_frame $edge)
    [ "$max $mean" = "204 170" ] || fail "outline edge $edge at 17 s: max $max, mean $mean, not 88AACC"
done
# The closing fade to black.
read -r _ lit < <(brightness 25000 60 420)
read -r _ fading < <(brightness 29800 60 420)
[ $((fading * 4)) -lt "$lit" ] || fail "no fade to black: mean $fading at 29.8 s, $lit at 25 s"

finish "$scenario ($frames frames)"
