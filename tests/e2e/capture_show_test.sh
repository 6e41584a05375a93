#!/usr/bin/env bash
# lf-capture on the packed sample show: the video file read back through libavformat
# (lf_capture_probe) against the player's own PNG and WAV capture of the same run, repeat
# runs, part of a run, webm and mkv, the FMOD-style back-end, Ctrl-C, and the refusals.
# Usage: capture_show_test.sh two-seconds|from-to|containers|fmod|interrupt|errors (programs: see show_test_lib.sh,
# and LF_DEMO_SHOW, LF_DEMO_MUSIC, LF_CAPTURE, LF_PROBE; LF_FMOD)
scenario=$1
source "$(dirname "$0")/show_test_lib.sh"

cp "$LF_DEMO_SHOW" show
ln -s "$LF_DEMO_MUSIC" "$(basename "$LF_DEMO_MUSIC")"

# The player's own capture of the run's first FRAMES frames at 320 x 240, 30 fps, into ./png.
reference_capture() {
    run_show LUMENFORGE_FIXED_FPS=30 LUMENFORGE_SIZE=320x240 LUMENFORGE_MAX_FRAMES=$1 LUMENFORGE_CAPTURE=png
    expect_status 0
}

capture() {
    "$LF_CAPTURE" ./show "$@" 2>capture.txt
    status=$?
}

# "<value> <low> <high>": the value lies in the range.
expect_between() {
    awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v >= lo && v <= hi) }' ||
        fail "$4: $1 is not within $2..$3"
}

# The probe's info line: streams, video frames, size, frame rate, duration, sample rate; and
# how many priming sound frames the container leaves in the decoded track.
expect_info() {
    local video=$1 frames=$2 size=$3 rate=$4 seconds=$5 sample_rate=$6 priming=${7:-0}
    read -r streams got_frames got_size got_rate duration got_sample_rate sound <<<"$("$LF_PROBE" info "$video")"
    [ "$streams" = 2 ] || fail "$video: $streams streams, expected 2"
    [ "$got_frames" = "$frames" ] || fail "$video: $got_frames frames, expected $frames"
    [ "$got_size" = "$size" ] || fail "$video: size $got_size, expected $size"
    [ "$got_rate" = "$rate" ] || fail "$video: frame rate $got_rate, expected $rate"
    [ "$got_sample_rate" = "$sample_rate" ] || fail "$video: sample rate $got_sample_rate, expected $sample_rate"
    # The sound track ends with the last frame; codecs round their duration up to whole
    # sound packets (1024 or 960 samples).
    expect_between "$duration" "$seconds" "$(awk -v s="$seconds" 'BEGIN { print s + 0.05 }')" "$video duration"
    expect_between "$sound" "$(awk -v s="$seconds" -v r="$sample_rate" 'BEGIN { print s * r }')" \
        "$(awk -v s="$seconds" -v r="$sample_rate" -v p="$priming" 'BEGIN { print s * r + 1024 + p }')" "$video sound frames"
}

# Frames of VIDEO against ./png from frame FIRST: all of COUNT compared, none below 35 dB.
expect_frames_match() {
    read -r compared psnr <<<"$("$LF_PROBE" frames "$1" png "$2")"
    [ "$compared" = "$3" ] || fail "$1: $compared frames compared, expected $3"
    expect_between "$psnr" 35 99 "$1 lowest PSNR against the PNG capture (dB)"
}

# Sound of VIDEO against ./png/audio.wav from sound frame FIRST: all of COUNT compared, and
# close to the music (a shifted or silent track scores 0 dB or less).
expect_sound_matches() {
    read -r compared snr <<<"$("$LF_PROBE" sound "$1" png/audio.wav "$2" "$3")"
    expect_between "$compared" "$3" "$3" "$1 sound frames compared with the WAV capture"
    expect_between "$snr" 20 99 "$1 SNR against the WAV capture (dB)"
}

case $scenario in
two-seconds)
    capture -o two.mp4 --size 320x240 --fps 30 --to 2s
    expect_status 0
    grep -q "wrote two.mp4: 60 frames, 0:02.0 at 320x240, 30 fps" capture.txt || fail "no closing line: $(cat capture.txt)"
    expect_info two.mp4 60 320x240 30/1 2.0 44100
    reference_capture 60
    expect_frames_match two.mp4 0 60
    expect_sound_matches two.mp4 0 88200
    # Same show, same options, same frames.
    capture -o again.mp4 --size 320x240 --fps 30 --to 2s
    expect_status 0
    [ "$("$LF_PROBE" digest two.mp4)" = "$("$LF_PROBE" digest again.mp4)" ] || fail "two runs decoded to different frames"
    [ -z "$(ls -A | grep part)" ] || fail "a scratch file was left: $(ls -A)"
    ;;
from-to)
    capture -o part.mp4 --size 320x240 --fps 30 --from 1s --to 0:02:500
    expect_status 0
    expect_info part.mp4 45 320x240 30/1 1.5 44100
    reference_capture 75
    expect_frames_match part.mp4 30 45
    expect_sound_matches part.mp4 44100 66150
    ;;
containers)
    capture -o one.webm --size 320x240 --fps 30 --to 1s
    expect_status 0
    expect_info one.webm 30 320x240 30/1 1.0 48000
    reference_capture 30
    expect_frames_match one.webm 0 30
    # Matroska keeps no record of AAC's 1024 priming samples: the track is 23 ms longer.
    capture -o one.mkv --size 320x240 --fps 30 --to 1s
    expect_status 0
    expect_info one.mkv 30 320x240 30/1 1.0 44100 1024
    ;;
fmod)
    # The "fmod.dll" back-end hands its mix to the player's capture stream too.
    cp "$LF_FMOD" fmod.dll
    capture -o fmod.mp4 --size 320x240 --fps 30 --to 1s
    expect_status 0
    reference_capture 30
    grep -q "Using FMOD for playback" stderr.txt || fail "the reference run did not use fmod.dll"
    expect_sound_matches fmod.mp4 0 44100
    ;;
interrupt)
    # Ctrl-C mid-show: the file is completed with the frames written so far.
    set -m
    "$LF_CAPTURE" ./show -o cut.mp4 --size 320x240 --fps 30 2>capture.txt &
    capture_pid=$!
    set +m
    tries=0
    until [ "$(stat -c %s .cut.mp4.part-$capture_pid 2>/dev/null || echo 0)" -gt 20000 ] || [ $tries -gt 1200 ]; do
        tries=$((tries + 1))
        sleep 0.1
    done
    kill -INT $capture_pid
    wait $capture_pid
    status=$?
    expect_status 130
    grep -q "interrupted; wrote cut.mp4: [1-9][0-9]* frames" capture.txt || fail "no closing line: $(cat capture.txt)"
    read -r streams frames _ <<<"$("$LF_PROBE" info cut.mp4)"
    [ "$streams" = 2 ] && [ "${frames:-0}" -gt 0 ] || fail "cut.mp4 does not play: $streams streams, $frames frames"
    [ -z "$(ls -A | grep part)" ] || fail "a scratch file was left: $(ls -A)"
    ;;
errors)
    mkdir out
    # "<exit status> <message on stderr>" for each command line.
    check_refusal() {
        local expected_status=$1 message=$2
        shift 2
        "$LF_CAPTURE" "$@" 2>capture.txt
        status=$?
        expect_status "$expected_status"
        grep -qF -- "$message" capture.txt || fail "lf-capture $*: no '$message' in: $(cat capture.txt)"
        [ -z "$(ls -A out)" ] || fail "lf-capture $*: left $(ls -A out)"
    }
    check_refusal 2 "the output must end in .mp4, .mkv or .webm" ./show -o out/x.avi
    check_refusal 2 "--size 321x240: expected WIDTHxHEIGHT, even numbers" ./show -o out/x.mp4 --size 321x240
    check_refusal 2 "--fps 0: expected a whole number" ./show -o out/x.mp4 --fps 0
    check_refusal 2 "--to must lie after --from" ./show -o out/x.mp4 --from 3s --to 2s
    check_refusal 2 "unknown option --speed" ./show -o out/x.mp4 --speed 2
    check_refusal 2 "no output given" ./show
    check_refusal 1 "missing.run: No such file or directory" ./missing.run -o out/x.mp4
    check_refusal 1 "Data file is corrupt" "$LF_PLAYER" -o out/x.mp4 --to 1s
    check_refusal 1 "out/no/such/x.mp4: cannot write: No such file or directory" ./show -o out/no/such/x.mp4 --to 1s
    # A show that fails while it starts: its message box line is passed on.
    mkdir content
    describe textures '{"Type": "TextureList", "0": {"Type": "Texture", "filename": "missing.png"}}'
    compile_timeline '0:00:000 Animate Fade 0 1000 0 0 0x000000 {"$controller": [[0, 1.0]]}'
    pack content --no-check
    check_refusal 1 'Error!: Cannot open texture file "missing.png"' ./show -o out/x.mp4
    grep -qF "the show failed (exit status 1)" capture.txt || fail "no failure line: $(cat capture.txt)"
    ;;
*)
    echo "unknown scenario $scenario" >&2
    exit 2
    ;;
esac
finish "$scenario"
