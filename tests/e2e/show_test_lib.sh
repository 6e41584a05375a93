# Shared by the end-to-end scripts (sourced, not run): a scratch folder as the current
# directory, the headless environment, and checks on a run's debug output, exit status and
# files. The scripts get their programs from the environment, set by tests/e2e/CMakeLists.txt:
#   LF_PLAYER  the player          LF_PACK   lf-pack       LF_PROPS  lf-props
#   LF_SCRIPT  lf-script           LF_SHADER lf-shader     LF_FIXTURE  lf_e2e_fixture
#   LF_FMOD    the project's "fmod.dll"
set -u

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
export XDG_CONFIG_HOME="$work/config" SDL_AUDIODRIVER=dummy LUMENFORGE_FIXED_FPS=60
unset DISPLAY WAYLAND_DISPLAY LUMENFORGE_LOSE_DEVICE_EVERY LUMENFORGE_MAX_FRAMES LUMENFORGE_CAPTURE
# The settings of an earlier run: 640 x 480 at 60 Hz in X8R8G8B8, no multisampling, so that
# software rendering and frame captures stay quick.
mkdir -p config/lumenforge
cat >config/lumenforge/registry.ini <<'INI'
[Software\Quellmoor\Demo Engine]
"Last Mode"=hex:80,02,00,00,e0,01,00,00,3c,00,00,00,16,00,00,00
"Last Multisampling"=hex:00,00,00,00
INI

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

expect_status() {
    [ "$status" -eq "$1" ] || fail "exit status $status, expected $1"
}

expect_no_error_log() {
    [ ! -e error_log.txt ] || fail "error_log.txt written although no call failed: $(tr -d '\r' <error_log.txt | tail -n 3)"
}

# Packs a content folder onto the player as ./show; further options go to lf-pack build. With
# LF_E2E_KEEP_SHOWS set (by fuzz/make_seeds.sh), the folder is copied there too, as
# <script>-<scenario>.
pack() {
    "$LF_PACK" build "$1" --player "$LF_PLAYER" -o show --quiet "${@:2}" || fail "lf-pack failed"
    if [ -n "${LF_E2E_KEEP_SHOWS:-}" ]; then
        local kept=$LF_E2E_KEEP_SHOWS/$(basename "$0" _show_test.sh)-${scenario:-show}
        rm -rf "$kept" && cp -r "$1" "$kept"
    fi
}

# content/demo_script.bin from timeline text (lf-script's form).
compile_timeline() {
    printf '%s\n' "$1" >timeline.lfs
    "$LF_SCRIPT" compile timeline.lfs -o content/demo_script.bin >/dev/null || fail "lf-script failed"
}

# content/<name>.bin from a JSON description (lf-props' form).
describe() {
    printf '%s\n' "$2" >"$1.json"
    "$LF_PROPS" build "$1.json" -o "content/$1.bin" || fail "lf-props failed on $1"
}

# Runs ./show with extra environment settings (NAME=value ...); stderr goes to stderr.txt.
# A run that hangs is ended after two minutes, or LF_E2E_RUN_TIMEOUT seconds (the sanitizer
# build runs several times slower), with exit status 124.
run_show() {
    timeout "${LF_E2E_RUN_TIMEOUT:-120}" env "$@" ./show 2>stderr.txt
    status=$?
}

# Starts ./show in the background like run_show (its process id in show_pid), for a test
# that acts on the running player; wait_for_end then gives its exit status. Job control keeps
# SIGINT as a terminal delivers it (a script's background commands otherwise ignore it).
start_show() {
    set -m
    env "$@" ./show 2>stderr.txt &
    show_pid=$!
    set +m
}

# Waits (at most a minute) until the running show has written the debug line.
wait_for_line() {
    local tries=0
    until grep -qx "$1"$'\r' stderr.txt 2>/dev/null; do
        tries=$((tries + 1))
        if [ $tries -gt 600 ]; then
            fail "no line '$1' within a minute"
            return
        fi
        sleep 0.1
    done
}

# Waits for the running show to end, at most 20 seconds, and takes its exit status (124 when
# it had to be killed).
wait_for_end() {
    local tries=0
    while kill -0 "$show_pid" 2>/dev/null && [ $tries -lt 200 ]; do
        tries=$((tries + 1))
        sleep 0.1
    done
    if kill -0 "$show_pid" 2>/dev/null; then
        kill -KILL "$show_pid"
        wait "$show_pid"
        status=124
        fail "the show still ran 20 seconds after the signal"
        return
    fi
    wait "$show_pid"
    status=$?
}

# The start-up lines of a show that loads completely, in order.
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

# The end of a script: the run's debug output when anything failed.
finish() {
    if [ $failures -ne 0 ]; then
        echo "--- debug output of the run ---" >&2
        cat stderr.txt >&2
        exit 1
    fi
    echo "scenario $1: ok"
}
