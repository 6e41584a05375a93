#!/usr/bin/env bash
# Runs the player headless on a show with music, captured at 60 frames per second, on either
# back-end, and checks the back-end's lines, the exit status and the captured sound.
# Usage: music_show_test.sh <scenario> (programs: see show_test_lib.sh)
#   bass   no fmod.dll in the current directory: BASS plays the music
#   fmod   the project's fmod.dll in the current directory: FMOD plays it, on the player's
#          virtual clock (the capture exists only when it follows that clock)
#   undecodable  a music file BASS cannot decode: the show runs silently, and error_log.txt
#          names the failed call with BASS's error code after the machine description
#   newline  BASS, with music.txt written with a line end after the name: lf-pack stores the
#          name alone, and the show plays its music
#   repeatable  the same show run several times under a CPU load: byte-identical debug
#          output, frames and sound
scenario=$1
source "$(dirname "$0")/show_test_lib.sh"

if [ "$scenario" = undecodable ]; then
    mkdir content
    printf 'no sound in here' >song.wav
    printf 'song.wav' >content/music.txt
    compile_timeline '0:00:100 EnableChannel 0 1'
    pack content
    run_show
    expect_status 0
    expect_lines_in_order stderr.txt "Lumenforge: Using BASS for playback" \
        "BASS_StreamCreateFile failed with error 41" \
        "Lumenforge: Initialization completed successfully"
    grep -q 'Music loaded successfully' stderr.txt && fail "an undecodable file was taken as music"
    head -n 1 error_log.txt | grep -qE '^BASS version {17}[0-9]+\.[0-9]+'$'\r$' ||
        fail "error_log.txt does not begin with the BASS version"
    expect_lines_in_order error_log.txt "D3DADAPTER_IDENTIFIER8" \
        "BASS_StreamCreateFile failed with error 41"
    finish "$scenario"
    exit 0
fi

if [ "$scenario" = repeatable ]; then
    # A fade that changes every frame over 8 s of music, run several times on the virtual
    # clock while busy loops keep every core of the machine taken; each run passes the music's
    # sync at 5 s. Nothing of a run may depend on how long the machine kept a thread waiting:
    # not the lines (where demo time stands when the run ends), not the frames, not the sound.
    mkdir content
    "$LF_FIXTURE" music song.wav 352800 || fail "no music"
    printf 'song.wav' >content/music.txt
    compile_timeline '0:00:000 Animate Fade 0 10000 0 0 0xFF8000 {"$controller": [[0, 0.0], [8000, 1.0]]}'
    pack content
    load=()
    trap 'kill "${load[@]}" 2>/dev/null; rm -rf "$work"' EXIT
    for _ in $(seq "$(nproc)"); do
        (while :; do :; done) &
        load+=($!)
    done
    # 10 frames a second: 58 frames reach 5.6 s of music. Without capture a frame takes a few
    # milliseconds, so the clock runs far ahead of real time and a mix that lagged behind it
    # by a frame's work would pass the sync a whole frame late.
    for run in 1 2 3; do
        run_show LUMENFORGE_FIXED_FPS=10 LUMENFORGE_MAX_FRAMES=58
        expect_status 0
        mv stderr.txt lines$run.txt
    done
    for run in 1 2; do
        run_show LUMENFORGE_FIXED_FPS=10 LUMENFORGE_CAPTURE=capture$run LUMENFORGE_MAX_FRAMES=58
        expect_status 0
        mv stderr.txt captured$run.txt
    done
    kill "${load[@]}"
    wait "${load[@]}" 2>/dev/null
    cp lines1.txt stderr.txt
    for run in 1 2 3; do
        grep -q 'Sync with music' lines$run.txt && fail "run $run lost the music's sync: $(grep 'Sync with music' lines$run.txt | tr -d '\r')"
        cmp -s lines1.txt lines$run.txt || fail "run $run wrote other lines: $(diff lines1.txt lines$run.txt | tr -d '\r' | head -n 4)"
    done
    cmp -s captured1.txt captured2.txt || fail "the captured runs wrote other lines: $(diff captured1.txt captured2.txt | tr -d '\r' | head -n 4)"
    [ -f capture1/audio.wav ] || fail "no capture1/audio.wav"
    frames=$(ls capture1/frame_*.png 2>/dev/null | wc -l)
    [ "$frames" -eq 58 ] || fail "$frames frames captured, expected 58"
    diff -rq capture1 capture2 >/dev/null || fail "the captured runs differ: $(diff -rq capture1 capture2 | head -n 3)"
    finish "$scenario"
    exit 0
fi

# What follows the name in the author's music.txt.
name_end=
case "$scenario" in
bass) backend=BASS ;;
newline)
    backend=BASS
    name_end=$'\n'
    ;;
fmod)
    backend=FMOD
    cp "$LF_FMOD" fmod.dll
    ;;
*)
    echo "unknown scenario $scenario" >&2
    exit 2
    ;;
esac

mkdir content
"$LF_FIXTURE" music song.wav 88200 || fail "no music"   # 2 s, beside the show
printf 'song.wav%s' "$name_end" >content/music.txt
compile_timeline '0:01:000 EnableChannel 0 1'
pack content
# 31 frames (loading screen included) end the run before the timeline does; 31 is no
# multiple of 3, so a frame end that fell short of 1/60 s would show in the sound's length.
run_show LUMENFORGE_CAPTURE=capture LUMENFORGE_MAX_FRAMES=31
expect_status 0
expect_lines_in_order stderr.txt "Lumenforge: Init stage 4/4 - Loading music" \
    "Lumenforge: Using $backend for playback" "Lumenforge: Music loaded successfully" \
    "Lumenforge: Initialization completed successfully"
expect_line_matching stderr.txt '^Lumenforge: Execution stops at 0:00:[0-9]{3}'
expect_no_error_log

# The sound holds 735 sound frames (44 100 / 60) for every presented frame; the music starts
# on a frame boundary (play() follows the loading screen's last frame) and plays on without a
# lost or repeated sound frame to the end of the capture (song.wav's left sample of frame i is
# i % 30000 + 1).
frames=$(ls capture/frame_*.png 2>/dev/null | wc -l)
[ "$frames" -eq 31 ] || fail "$frames frames captured, expected 31"
if [ -f capture/audio.wav ]; then
    read -r length first last <<<"$("$LF_FIXTURE" sound capture/audio.wav)"
    [ "$length" -eq $((frames * 735)) ] || fail "audio.wav holds $length sound frames, expected $((frames * 735))"
    [ "$first" -gt 0 ] && [ $((first % 735)) -eq 0 ] ||
        fail "the music starts at sound frame $first, not on a frame boundary after the loading screen"
    [ "$last" -eq $(((length - 1 - first) % 30000 + 1)) ] ||
        fail "the capture ends on music sample $last, expected $(((length - 1 - first) % 30000 + 1))"
else
    fail "no capture/audio.wav: the music did not follow the virtual clock"
fi
finish "$scenario"
