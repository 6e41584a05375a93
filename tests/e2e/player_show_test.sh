#!/usr/bin/env bash
# Runs the player headless on a small show and checks its debug lines, exit status and
# error_log.txt. Usage: player_show_test.sh <scenario> (programs: see show_test_lib.sh)
#   empty      a show packed from an empty folder: start-up lines, at most one frame, stop line
#   corrupt    the bare player without an archive: "Data file is corrupt", exit status 1
#   lose       a show of 500 ms with the device lost every 5 frames: restore lines, then the end
#   interrupt  SIGINT while loading (the music file is a pipe that holds the load): the show
#              ends as closing the window does, before its first frame, exit status 0
#   terminate  SIGTERM while a 30-second show plays in real time: the same normal end
scenario=$1
source "$(dirname "$0")/show_test_lib.sh"

case "$scenario" in
empty)
    mkdir content
    pack content
    run_show
    expect_status 0
    # The empty timeline ends at once: one frame at demo time 0, then the stop line.
    expect_lines_in_order stderr.txt "${startup_lines[@]}" "Lumenforge: Execution stops at 0:00:000"
    expect_line_matching stderr.txt '^Lumenforge: RefreshRate .*, VSync .*, FSAA .*, AF .*, (SWVP|HWVP|Pure HWVP|MixedVP)'
    expect_no_error_log
    ;;
corrupt)
    cp "$LF_PLAYER" show
    run_show
    expect_status 1
    grep -qx 'Error!: Data file is corrupt' stderr.txt || fail "no 'Error!: Data file is corrupt' line"
    expect_lines_in_order stderr.txt "Lumenforge: Init stage 1/4 - Decompressing archive"
    grep -q 'Initialization completed' stderr.txt && fail "start-up went on after the failure"
    expect_no_error_log
    ;;
lose)
    mkdir content
    # demo_script.bin: one EnableChannel record (code 3) at 500 ms, channel 0, enable 1.
    printf '\x0f\x00\x00\x00\x03\xf4\x01\x00\x00\xff\x00\x00\x00\x00\xff\x01\x00\x00\x00' \
        >content/demo_script.bin
    pack content
    run_show LUMENFORGE_LOSE_DEVICE_EVERY=5
    expect_status 0
    expect_line_matching stderr.txt '^Lumenforge: Restoring lost device @0:00:[0-9]{3}'
    expect_lines_in_order stderr.txt "Lumenforge: Initialization completed successfully" \
        "   Command: @0:00:500 EnableChannel( 0, true )"
    expect_line_matching stderr.txt '^Lumenforge: Execution stops at 0:00:5[0-9]{2}'
    expect_no_error_log
    ;;
interrupt)
    mkdir content
    mkfifo song.fifo
    printf 'song.fifo' >content/music.txt
    compile_timeline '0:30:000 EnableChannel 0 1'
    pack content
    start_show
    wait_for_line "Lumenforge: Init stage 4/4 - Loading music"
    kill -INT "$show_pid"
    sleep 0.5
    timeout 10 sh -c "printf 'no music' >song.fifo"   # lets the load go on
    wait_for_end
    expect_status 0
    expect_lines_in_order stderr.txt "Lumenforge: Initialization completed successfully" \
        "Lumenforge: Execution stops at 0:00:-01"
    ;;
terminate)
    mkdir content
    compile_timeline '0:30:000 EnableChannel 0 1'
    pack content
    start_show LUMENFORGE_FIXED_FPS=
    wait_for_line "Lumenforge: Initialization completed successfully"
    sleep 0.5
    kill -TERM "$show_pid"
    wait_for_end
    expect_status 0
    expect_line_matching stderr.txt '^Lumenforge: Execution stops at 0:0[0-9]:[0-9]{3}'
    ;;
*)
    echo "unknown scenario $scenario" >&2
    exit 2
    ;;
esac
finish "$scenario"
