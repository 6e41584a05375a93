#!/usr/bin/env bash
# The settings dialog on a display: the player runs on its own Xvfb server and a person's
# looks and key presses come from lf_x11_probe (LF_X11_PROBE). Skipped (status 77) where Xvfb
# is missing. Usage: dialog_show_test.sh <scenario> (other programs: see show_test_lib.sh)
#   appears  the dialog shows the picture and five filled combo boxes; Esc ends the program
#   choose   Tab, Down, Enter choose the next resolution: it is remembered in the registry and
#            the captured frames have that size
#   exit     the Exit button's mnemonic (Alt+E) ends the program before any window opens
#   close    closing the dialog's window is Exit
#   headless where the toolkit cannot open the display, or with LUMENFORGE_SETTINGS=accept,
#            the dialog is accepted without a window and the show runs
scenario=$1
command -v Xvfb >/dev/null || { echo "scenario $scenario: skipped, no Xvfb"; exit 77; }
source "$(dirname "$0")/show_test_lib.sh"

# A server of our own on a free display number, gone with the scratch folder.
exec 3>display.txt
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >xvfb.log 2>&1 &
xvfb_pid=$!
exec 3>&-
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s display.txt ] && break; sleep 0.1; done
[ -s display.txt ] || { cat xvfb.log >&2; echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat display.txt)"

probe() {
    "$LF_X11_PROBE" "$@" || fail "lf_x11_probe $*"
}

# A width and height as the PNG header stores them.
png_size() {
    od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }'
}

# Exit and closing: no window but the dialog is ever mapped, nothing loads, nothing is written.
expect_ended_in_dialog() {
    wait_for_end
    wait "$watch_pid"
    expect_status 0
    [ ! -s mapped.txt ] || fail "a window opened after the dialog: $(cat mapped.txt)"
    grep -q 'Init stage' stderr.txt && fail "start-up went on after the dialog"
    grep -q 'Last Adapter' config/lumenforge/registry.ini && fail "the registry was written"
}

mkdir content
pack content
case "$scenario" in
appears)
    start_show
    probe wait Settings
    probe settings Settings screen.ppm >probe.txt
    cat probe.txt
    probe keys Settings Escape
    wait_for_end
    expect_status 0
    grep -q 'Init stage' stderr.txt && fail "Esc did not end the program in the dialog"
    ;;
choose)
    start_show LUMENFORGE_CAPTURE=frames
    probe wait Settings
    # The focus starts on the adapter box; the resolution box holds 640x480 (the registry's)
    # and offers 800x600 next.
    probe keys Settings Tab Down Return
    wait_for_end
    expect_status 0
    expect_lines_in_order stderr.txt "${startup_lines[@]}"
    grep -qx '"Last Mode"=hex:20,03,00,00,58,02,00,00,00,00,00,00,16,00,00,00' config/lumenforge/registry.ini ||
        fail "800 x 600 not remembered: $(grep 'Last Mode' config/lumenforge/registry.ini)"
    [ -f frames/frame_000000.png ] || fail "no frame captured"
    [ -f frames/frame_000000.png ] && [ "$(png_size frames/frame_000000.png)" = 800x600 ] ||
        fail "the captured frame is $(png_size frames/frame_000000.png), not 800x600"
    ;;
exit | close)
    start_show
    probe wait Settings
    "$LF_X11_PROBE" watch "$show_pid" >mapped.txt &
    watch_pid=$!
    sleep 0.3
    if [ "$scenario" = exit ]; then probe keys Settings Alt_L+e; else probe close Settings; fi
    expect_ended_in_dialog
    ;;
headless)
    for setting in GDK_BACKEND=wayland LUMENFORGE_SETTINGS=accept; do
        rm -f config/lumenforge/registry.ini
        # Nobody answers: a dialog on the screen would hold the run past wait_for_end's limit.
        start_show "$setting"
        wait_for_end
        expect_status 0
        expect_lines_in_order stderr.txt "${startup_lines[@]}"
        grep -q 'Last Adapter' config/lumenforge/registry.ini || fail "$setting: GO! was not pressed"
    done
    ;;
*)
    echo "unknown scenario $scenario" >&2
    exit 2
    ;;
esac
finish "$scenario"
