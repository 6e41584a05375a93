#!/usr/bin/env bash
# Runs the player headless on a small show and checks its debug lines, exit status and
# error_log.txt. Usage: player_show_test.sh <scenario> <lumenforge> <lf-pack>
#   empty      a show packed from an empty folder: start-up lines, at most one frame, stop line
#   corrupt    the bare player without an archive: "Data file is corrupt", exit status 1
#   lose       a show of 500 ms with the device lost every 5 frames: restore lines, then the end
set -u
scenario=$1
player=$(realpath "$2")
packer=$(realpath "$3")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export XDG_CONFIG_HOME="$work/config" SDL_AUDIODRIVER=dummy LUMENFORGE_FIXED_FPS=60
unset DISPLAY WAYLAND_DISPLAY LUMENFORGE_LOSE_DEVICE_EVERY LUMENFORGE_MAX_FRAMES

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Every expected line, "\r\n" included, appears in the debug output in this order.
expect_lines_in_order() {
    local output=$1
    shift
    local lines
    mapfile -t lines <"$output"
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

# A debug line matching the pattern ends in "\r\n".
expect_line_matching() {
    grep -qE "$2"$'\r$' "$1" || fail "no line matching '$2'"
}

pack() {
    "$packer" build "$1" --player "$player" -o show --quiet || fail "lf-pack failed"
}

run_show() {
    "$@" ./show 2>stderr.txt
    status=$?
}

startup_lines=(
    "Lumenforge: Init stage 1/4 - Decompressing archive"
    "Lumenforge: Init stage 1/4 - Allocating render targets"
    "Lumenforge: Init stage 2/4 - Loading textures"
    "Lumenforge: Init stage 2/4 - Loading shaders"
    "Lumenforge: Init stage 2/4 - Initializing Python interpreter"
    "Lumenforge: Python interpreter not included in build"
    "Lumenforge: Init stage 3/4 - Loading scenes"
    "Lumenforge: Init stage 3/4 - Loading script"
    "Lumenforge: Init stage 4/4 - Loading music"
    "Lumenforge: Initialization completed successfully"
)

case "$scenario" in
empty)
    mkdir content
    pack content
    run_show env
    [ "$status" -eq 0 ] || fail "exit status $status"
    # The empty timeline ends at once: one frame at demo time 0, then the stop line.
    expect_lines_in_order stderr.txt "${startup_lines[@]}" "Lumenforge: Execution stops at 0:00:000"
    expect_line_matching stderr.txt '^Lumenforge: RefreshRate .*, VSync .*, FSAA .*, AF .*, (SWVP|HWVP|Pure HWVP|MixedVP)'
    [ ! -e error_log.txt ] || fail "error_log.txt written although nothing failed"
    ;;
corrupt)
    cp "$player" show
    run_show env
    [ "$status" -eq 1 ] || fail "exit status $status, expected 1"
    grep -qx 'Error!: Data file is corrupt' stderr.txt || fail "no 'Error!: Data file is corrupt' line"
    expect_lines_in_order stderr.txt "Lumenforge: Init stage 1/4 - Decompressing archive"
    grep -q 'Initialization completed' stderr.txt && fail "start-up went on after the failure"
    [ ! -e error_log.txt ] || fail "error_log.txt written although no call failed"
    ;;
lose)
    mkdir content
    # demo_script.bin: one EnableChannel record (code 3) at 500 ms, channel 0, enable 1.
    printf '\x0f\x00\x00\x00\x03\xf4\x01\x00\x00\xff\x00\x00\x00\x00\xff\x01\x00\x00\x00' \
        >content/demo_script.bin
    pack content
    run_show env LUMENFORGE_LOSE_DEVICE_EVERY=5
    [ "$status" -eq 0 ] || fail "exit status $status"
    expect_line_matching stderr.txt '^Lumenforge: Restoring lost device @0:00:[0-9]{3}'
    expect_lines_in_order stderr.txt "Lumenforge: Initialization completed successfully" \
        "   Command: @0:00:500 EnableChannel( 0, true )"
    expect_line_matching stderr.txt '^Lumenforge: Execution stops at 0:00:5[0-9]{2}'
    [ ! -e error_log.txt ] || fail "error_log.txt written although nothing failed"
    ;;
*)
    echo "unknown scenario $scenario" >&2
    exit 2
    ;;
esac

if [ $failures -ne 0 ]; then
    echo "--- debug output of the run ---" >&2
    cat stderr.txt >&2
    exit 1
fi
echo "scenario $scenario: ok"
