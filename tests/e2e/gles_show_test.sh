#!/usr/bin/env bash
# Plays the packed sample show headless at 2 frames per second on the desktop's OpenGL 3.3 and
# on OpenGL ES 3.0 (LUMENFORGE_GLES=1, the flavour a browser's WebGL 2 offers) and checks that
# the ES run ends normally with the same timeline, that a dozen of its show frames spread over
# the show match the desktop's within a PSNR of 30 dB, and that its 3D scenes are lit.
# Usage: gles_show_test.sh sample (programs: see show_test_lib.sh, and LF_DEMO_SHOW and
# LF_DEMO_MUSIC, the packed show and its music)
scenario=$1
source "$(dirname "$0")/show_test_lib.sh"
[ "$scenario" = sample ] || { echo "unknown scenario $scenario" >&2; exit 2; }

cp "$LF_DEMO_SHOW" show
ln -s "$LF_DEMO_MUSIC" "$(basename "$LF_DEMO_MUSIC")"

run_show LUMENFORGE_FIXED_FPS=2 LUMENFORGE_CAPTURE=desktop
expect_status 0
mv stderr.txt desktop.txt
run_show LUMENFORGE_FIXED_FPS=2 LUMENFORGE_CAPTURE=es LUMENFORGE_GLES=1
expect_status 0
expect_no_error_log
expect_line_matching stderr.txt '^Lumenforge: Execution stops at 0:30:[0-9]{3}'
diff <(grep 'Command:' desktop.txt) <(grep 'Command:' stderr.txt) >/dev/null ||
    fail "the ES run's timeline differs: $(diff <(grep 'Command:' desktop.txt) <(grep 'Command:' stderr.txt) | head -n 4)"

frames=$(find desktop -name 'frame_*.png' | wc -l)
[ "$(find es -name 'frame_*.png' | wc -l)" -eq "$frames" ] || fail "the runs captured different frame counts"
[ "$frames" -ge 60 ] || fail "only $frames frames captured"

figures=""
# A dozen frames from the loading picture to the vault (the last ones fade to black).
for ((i = 1; i <= 12; i++)); do
    frame=$(printf 'frame_%06d.png' $((i * (frames - 4) / 12)))
    psnr=$("$LF_FIXTURE" psnr "desktop/$frame" "es/$frame")
    figures+=" $psnr"
    [ "$psnr" = inf ] && continue
    [ "${psnr%.*}" -ge 30 ] || fail "$frame: PSNR $psnr dB against the desktop's"
done

# The show's first frame follows the last loading picture, which lights the letterbox bars
# (rows 0-59) that show frames keep black.
first=0
for ((i = 0; i < frames; i++)); do
    read -r _ _ bars _ < <("$LF_FIXTURE" region "$(printf 'es/frame_%06d.png' $i)" 0 0 640 60)
    [ "${bars:-0}" -gt 0 ] && first=$((i + 1))
done
# The 3D scenes are lit on ES: the hall at 15.5 s, the totem's stem at 21 s and the vault's
# floor at 23.5 s each have brightly lit pixels, as the desktop run's frames do.
for scene in "hall 15500 0 60 640 420" "totem 21000 290 260 350 330" "vault 23500 188 250 562 350"; do
    read -r name ms left top right bottom <<<"$scene"
    frame=$(printf 'es/frame_%06d.png' $((first + ms / 500)))
    read -r _ _ brightest mean < <("$LF_FIXTURE" region "$frame" "$left" "$top" "$right" "$bottom")
    [ "${brightest:-0}" -ge 200 ] || fail "$name at $ms ms looks unlit on ES (brightest $brightest, mean $mean)"
done

finish "$scenario ($frames frames; PSNR in dB:$figures)"
