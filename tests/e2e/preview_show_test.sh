#!/usr/bin/env bash
# lf-preview headless on the virtual clock with capture. Usage: preview_show_test.sh <scenario>
# (programs: see show_test_lib.sh, and LF_PREVIEW; the sample scenario also LF_DEMO_SHOW,
# LF_DEMO_MUSIC, LF_DEMO_CONTENT, the sample show's built folder, and LF_DEMO_SOURCES, its
# sources)
#   sample        the sample show's folder with its sources in place of the built timeline,
#                 descriptions and scenes, started at 0:12:000: its first frame is the packed
#                 show's frame at 12 s, pixel for pixel below the status line
#   music         started at 0:12:000, and looping 0:02:000..0:02:500: the music sounds from
#                 the position of the demo time, after the start and after every jump back
#   live          a texture, then a timeline line changed while the preview runs: the frames
#                 follow each change; then a broken description: the failure is reported
#                 and the last good show plays on
scenario=$1
source "$(dirname "$0")/show_test_lib.sh"

# Runs lf-preview with extra environment settings (NAME=value ...) and arguments after "--".
run_preview() {
    local settings=()
    while [ "$1" != -- ]; do settings+=("$1"); shift; done
    shift
    timeout "${LF_E2E_RUN_TIMEOUT:-120}" env "${settings[@]}" "$LF_PREVIEW" "$@" 2>stderr.txt
    status=$?
}

# The index of the first frame after the loading screen (whose picture lights the top rows).
first_show_frame() {
    local i=0
    while [ -e "$(printf 'capture/frame_%06d.png' $i)" ]; do
        read -r _ _ _ top_mean < <("$LF_FIXTURE" region "$(printf 'capture/frame_%06d.png' $i)" 0 20 640 60)
        [ "$top_mean" -eq 0 ] && { echo $i; return; }
        i=$((i + 1))
    done
    echo -1
}

# Demo time (ms) of the "Execution stops at" line.
stop_time() {
    local text
    text=$(grep -aoE 'Execution stops at [0-9]+:[0-9]{2}:[0-9]{3}' stderr.txt | tail -n 1 | cut -d' ' -f4)
    IFS=: read -r m s ms <<<"$text"
    echo $((10#$m * 60000 + 10#$s * 1000 + 10#$ms))
}

case "$scenario" in
sample)
    # The packed show, played up to 12.4 s at 5 frames per second.
    mkdir packed && cd packed || exit 2
    cp "$LF_DEMO_SHOW" show
    ln -s "$LF_DEMO_MUSIC" "$(basename "$LF_DEMO_MUSIC")"
    run_show LUMENFORGE_FIXED_FPS=5 LUMENFORGE_CAPTURE=capture LUMENFORGE_MAX_FRAMES=120
    packed_first=$(first_show_frame)
    packed_frame=$(printf '%s/capture/frame_%06d.png' "$PWD" $((packed_first + 12000 / 200)))
    cd .. || exit 2
    [ -e "$packed_frame" ] || fail "the packed show captured no frame at 12 s"

    # The folder: pictures, music name, shaders and scroller text as built; everything that
    # lf-script, lf-props and lf-scene make is replaced by its source.
    cp -r "$LF_DEMO_CONTENT" show
    rm show/demo_script.bin show/*.bin show/*.scn show/*.geo
    cp "$LF_DEMO_SOURCES"/timeline.lfs "$LF_DEMO_SOURCES"/*.json show/
    cp -r "$LF_DEMO_SOURCES"/scenes show/
    ln -s "$LF_DEMO_MUSIC" "$(basename "$LF_DEMO_MUSIC")"
    run_preview LUMENFORGE_FIXED_FPS=5 LUMENFORGE_CAPTURE=capture LUMENFORGE_MAX_FRAMES=40 -- show --from 0:12:000
    expect_status 0
    expect_no_error_log
    expect_lines_in_order stderr.txt "Lumenforge: Init stage 3/4 - Loading script" \
        "Lumenforge: Initialization completed successfully" \
        "   Command: @0:12:000 Animate( Blur ) on chn 5"
    grep -qx 'lf-preview: loaded' stderr.txt || fail "no 'lf-preview: loaded' line"
    first=$(first_show_frame)
    [ "$first" -ge 0 ] || fail "no show frame captured"
    # Below the status line (in the top letterbox bar) the frames are the same.
    read -r largest apart < <("$LF_FIXTURE" difference "$packed_frame" "$(printf 'capture/frame_%06d.png' "$first")" 60)
    [ "$largest $apart" = "0 0" ] || fail "first frame differs from the packed show's at 12 s: largest $largest, $apart pixels apart"
    # The status line: lit pixels in the top bar.
    read -r _ _ line_max _ < <("$LF_FIXTURE" region "$(printf 'capture/frame_%06d.png' "$first")" 0 0 320 20)
    [ "$line_max" -ge 200 ] || fail "no status line drawn (max $line_max)"
    ;;
music)
    mkdir content
    "$LF_FIXTURE" music song.wav 1000000 || fail "no music"
    printf 'song.wav' >content/music.txt
    printf '%s\n' '0:00:000 Animate Fade 0 600000 0 0 0x000000 {"$controller": [[0, 1.0]]}' >content/timeline.lfs
    fps=10
    per_frame=$((44100 / fps))
    # check_music: the sound starts on a frame boundary after the loading screen and ends
    # where the demo time of the last frame says the music stands: one frame's sound after it
    # (song.wav's left sample of sound frame i is i % 30000 + 1).
    check_music() {
        read -r length first last <<<"$("$LF_FIXTURE" sound capture/audio.wav)"
        [ "$first" -gt 0 ] && [ $((first % per_frame)) -eq 0 ] || fail "the music starts at sound frame $first, not on a frame boundary after the loading screen"
        local end
        end=$(stop_time)
        local expected=$((((end + 1000 / fps) * 441 / 10 - 1) % 30000 + 1))
        [ "$last" -eq "$expected" ] || fail "the capture ends on music sample $last, expected $expected (demo time $end)"
    }
    run_preview LUMENFORGE_FIXED_FPS=$fps LUMENFORGE_CAPTURE=capture LUMENFORGE_MAX_FRAMES=40 -- content --from 0:12:000
    expect_status 0
    expect_line_matching stderr.txt '^Lumenforge: Execution stops at 0:1[2-5]:[0-9]{3}'
    check_music
    rm -rf capture
    # 0:02:000 to 0:02:500 and back, twice or more within the frames captured.
    run_preview LUMENFORGE_FIXED_FPS=$fps LUMENFORGE_CAPTURE=capture LUMENFORGE_MAX_FRAMES=40 -- content --from 0:02:000 --to 0:02:500 --loop
    expect_status 0
    expect_line_matching stderr.txt '^Lumenforge: Execution stops at 0:02:[0-4][0-9]{2}'
    check_music
    ;;
*)
    echo "unknown scenario $scenario" >&2
    exit 2
    ;;
esac
finish "$scenario"
