#!/usr/bin/env bash
# lf-preview headless on the virtual clock with capture. Usage: preview_show_test.sh <scenario>
# (programs: see show_test_lib.sh, and LF_PREVIEW; the sample scenario also LF_DEMO_SHOW,
# LF_DEMO_MUSIC, LF_DEMO_CONTENT, the sample show's built folder, LF_DEMO_SOURCES, its
# sources, and LF_DEMO_MODEL, the model its totem scene is imported from)
#   sample        the sample show's folder with its sources in place of the built timeline,
#                 descriptions and scenes, started at 0:12:000: its first frame is the packed
#                 show's frame at 12 s, pixel for pixel below the status line; and the packed
#                 show itself, started at 12s: the same frame, and no reloading
#   music         started at 0:12:000 in a 320 x 200 window, and looping 0:02:000..0:02:500: the music sounds from
#                 the position of the demo time, after the start and after every jump back
#                 (music.txt ending in a line end the second time); music that cannot be
#                 loaded is reported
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
    # lf-script, lf-props and lf-scene make is replaced by its source (the model's picture
    # too, which its import writes out).
    cp -r "$LF_DEMO_CONTENT" show
    rm show/demo_script.bin show/*.bin show/*.scn show/*.geo show/totem_0.png
    cp "$LF_DEMO_SOURCES"/timeline.lfs "$LF_DEMO_SOURCES"/*.json "$LF_DEMO_MODEL" show/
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

    # The packed show in the preview, from another folder: the player's frame at 12 s again.
    rm -rf capture
    mkdir elsewhere && cd elsewhere || exit 2
    ln -s "$LF_DEMO_MUSIC" "$(basename "$LF_DEMO_MUSIC")"
    run_preview LUMENFORGE_FIXED_FPS=5 LUMENFORGE_CAPTURE=capture LUMENFORGE_MAX_FRAMES=40 -- ../packed/show --from 12s
    expect_status 0
    expect_no_error_log
    grep -qx 'lf-preview: packed show: seek and pause, no reload' stderr.txt ||
        fail "no 'packed show' line: $(tail -n 3 stderr.txt)"
    first=$(first_show_frame)
    [ "$first" -ge 0 ] || fail "no frame of the packed show captured"
    read -r largest apart < <("$LF_FIXTURE" difference "$packed_frame" "$(printf 'capture/frame_%06d.png' "$first")" 60)
    [ "$largest $apart" = "0 0" ] || fail "the packed show's first frame differs from the player's at 12 s: largest $largest, $apart pixels apart"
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
    run_preview LUMENFORGE_FIXED_FPS=$fps LUMENFORGE_CAPTURE=capture LUMENFORGE_MAX_FRAMES=40 -- content --from 0:12:000 --size 320x200 --windowed
    expect_status 0
    read -r width height _ < <("$LF_FIXTURE" region capture/frame_000000.png 0 0 1 1)
    [ "$width x $height" = "320 x 200" ] || fail "--size 320x200 captured ${width}x$height frames"
    expect_line_matching stderr.txt '^Lumenforge: Execution stops at 0:1[2-5]:[0-9]{3}'
    check_music
    rm -rf capture
    # 0:02:000 to 0:02:500 and back, twice or more within the frames captured; music.txt as
    # an editor saves it, with a line end.
    printf 'song.wav\n' >content/music.txt
    run_preview LUMENFORGE_FIXED_FPS=$fps LUMENFORGE_CAPTURE=capture LUMENFORGE_MAX_FRAMES=40 -- content --from 0:02:000 --to 0:02:500 --loop
    expect_status 0
    expect_line_matching stderr.txt '^Lumenforge: Execution stops at 0:02:[0-4][0-9]{2}'
    check_music
    grep -q 'not loaded' stderr.txt && fail "music reported as not loaded: $(grep 'not loaded' stderr.txt)"
    # Music that is not there: said on stderr, and the preview plays on silently.
    printf 'gone.wav\n' >content/music.txt
    run_preview LUMENFORGE_FIXED_FPS=$fps LUMENFORGE_MAX_FRAMES=5 -- content
    expect_status 0
    grep -q "^lf-preview: music \"gone.wav\" not loaded (it is looked for in the current directory, $PWD): playing without music\$" stderr.txt ||
        fail "no line about the missing music: $(grep lf-preview stderr.txt)"
    ;;
live)
    mkdir content
    "$LF_FIXTURE" picture content/pic.png FF0000 || fail "no picture"
    "$LF_FIXTURE" picture content/other.png 0000FF || fail "no picture"
    textures='{"Type": "TextureList",
        "0": {"Type": "Texture", "filename": "pic.png"},
        "1": {"Type": "Texture", "filename": "other.png"}}'
    printf '%s\n' "$textures" >content/textures.json
    timeline() {
        # Written beside the folder and moved in: the preview sees one change.
        printf '0:00:000 Animate Image 0 3600000 0 0 "%s" 0 {"$controller": [[0, 1.0]]}\n' "$1" >timeline.lfs
        mv timeline.lfs content/timeline.lfs
    }
    timeline pic.png
    start_preview() {
        set -m
        env LUMENFORGE_FIXED_FPS=10 LUMENFORGE_CAPTURE=capture "$LF_PREVIEW" content 2>stderr.txt &
        show_pid=$!
        set +m
    }
    # after_lines <pattern> <lines> <frames>: waits (at most a minute) until that many lines
    # of lf-preview's own stderr match the pattern, then for that many further frames.
    after_lines() {
        local tries=0
        until [ "$(grep -cE "$1" stderr.txt)" -ge "$2" ]; do
            tries=$((tries + 1))
            [ $tries -gt 600 ] && { fail "not $2 lines matching '$1' within a minute"; return; }
            sleep 0.1
        done
        local before
        before=$(find capture -name 'frame_*.png' | wc -l)
        until [ "$(find capture -name 'frame_*.png' | wc -l)" -ge $((before + $3)) ]; do sleep 0.1; done
    }
    centre_of_last() {
        "$LF_FIXTURE" centre "$(find capture -name 'frame_*.png' | sort | tail -n 1)"
    }
    start_preview
    after_lines '^lf-preview: loaded$' 1 3
    [ "$(centre_of_last)" = FF0000 ] || fail "the show does not start with the red picture"
    # A picture saved: its texture is loaded again.
    "$LF_FIXTURE" picture content/pic.png 00FF00
    after_lines '^lf-preview: reloaded$' 1 3
    [ "$(centre_of_last)" = 00FF00 ] || fail "the changed picture is not shown: $(centre_of_last)"
    # A timeline line changed: the other picture from the same demo time on.
    timeline other.png
    after_lines '^lf-preview: reloaded$' 2 3
    [ "$(centre_of_last)" = 0000FF ] || fail "the changed timeline is not shown: $(centre_of_last)"
    # A broken description: reported, and the last good show plays on.
    printf '{"Type": "TextureList", "0": ' >content/textures.json
    after_lines '^lf-preview: reload failed: content/textures.json:1:30: syntax error' 1 5
    [ "$(centre_of_last)" = 0000FF ] || fail "the last good show does not play on: $(centre_of_last)"
    kill -TERM "$show_pid"
    wait_for_end
    expect_status 0
    expect_line_matching stderr.txt '^Lumenforge: Execution stops at [0-9]+:[0-9]{2}:[0-9]{3}'
    # Demo time went on through every reload: each frame after the first advanced it by
    # 100 ms, but for the one frame each reload drew again at its time.
    shown=$("$LF_FIXTURE" centre capture/frame_*.png | grep -cE '^(FF0000|00FF00|0000FF)$')
    reloads=$(grep -cE '^lf-preview: (reloaded|reload failed)' stderr.txt)
    [ "$(stop_time)" -ge $(((shown - 1 - reloads) * 100)) ] ||
        fail "demo time went back: stops at $(stop_time) ms after $shown frames of the show"
    ;;
*)
    echo "unknown scenario $scenario" >&2
    exit 2
    ;;
esac
finish "$scenario"
