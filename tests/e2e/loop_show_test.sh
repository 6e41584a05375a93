#!/usr/bin/env bash
# Plays the sample show three times over at 5 frames per second and 160 x 120 and checks that
# every loop plays the show through (at least half as many frames as loop 1 drew: a loop that
# starts at the show's end draws one) and that nothing grows after the first loop: the live
# GL objects and the open descriptors at the end of loops 2 and 3 are at most those at the end
# of loop 1, and resident memory at the end of loop 3 at most RSS_SLACK_KB above loop 2's.
# Resident memory settles during the second loop (allocator arenas and driver pages of the
# first restart) and then stays flat over many loops, give or take a few MB on a busy machine,
# where the music's syncs move the frames a little; bench/loop/long_run.sh measures it over
# half an hour.
#   player   packed onto lumenforge_loop, the player that starts the show again at its end
#   preview  lf-preview --loop on the show's content folder
# Usage: loop_show_test.sh <scenario> (programs: see show_test_lib.sh, and LF_LOOP_PLAYER,
# LF_PREVIEW, LF_DEMO_CONTENT and LF_DEMO_MUSIC)
scenario=$1
source "$(dirname "$0")/show_test_lib.sh"
RSS_SLACK_KB=16384

ln -s "$LF_DEMO_MUSIC" "$(basename "$LF_DEMO_MUSIC")"
case "$scenario" in
player)
    "$LF_PACK" build "$LF_DEMO_CONTENT" --player "$LF_LOOP_PLAYER" -o show --quiet || fail "lf-pack failed"
    # The settings of an earlier run as show_test_lib.sh writes them, at 160 x 120.
    sed -i 's/^"Last Mode"=hex:80,02,00,00,e0,01,/"Last Mode"=hex:a0,00,00,00,78,00,/' config/lumenforge/registry.ini
    run_show LUMENFORGE_FIXED_FPS=5 LUMENFORGE_LOOPS=3
    prefix='lumenforge_loop: '
    ;;
preview)
    # About 100 s of show time: three loops of the 30-second show end, a fourth does not.
    timeout "${LF_E2E_RUN_TIMEOUT:-120}" env LUMENFORGE_FIXED_FPS=5 LUMENFORGE_MAX_FRAMES=500 \
        "$LF_PREVIEW" "$LF_DEMO_CONTENT" --loop --size 160x120 2>stderr.txt
    status=$?
    prefix='lf-preview: '
    ;;
*)
    echo "unknown scenario $scenario" >&2
    exit 2
    ;;
esac
expect_status 0

# "loop N: W ms, F frames, R kB resident, G GL objects, D descriptors" -> "N F R G D"
mapfile -t loops < <(tr -d '\r' <stderr.txt |
    sed -n "s/^${prefix}loop \([0-9]*\): [0-9]* ms, \([0-9]*\) frames, \([0-9]*\) kB resident, \([0-9]*\) GL objects, \([0-9]*\) descriptors$/\1 \2 \3 \4 \5/p")
[ ${#loops[@]} -eq 3 ] || fail "${#loops[@]} loop lines, expected 3"
read -r _ first_frames _ first_gl first_fd <<<"${loops[0]}"
read -r _ _ second_kb _ _ <<<"${loops[1]:-0 0 0 0 0}"
for line in "${loops[@]:1}"; do
    read -r n frames kb gl fd <<<"$line"
    [ $((2 * frames)) -ge "$first_frames" ] || fail "loop $n drew $frames frames, loop 1 $first_frames"
    [ "$gl" -le "$first_gl" ] || fail "loop $n holds $gl GL objects, loop 1 $first_gl"
    [ "$fd" -le "$first_fd" ] || fail "loop $n has $fd descriptors open, loop 1 $first_fd"
    # Under AddressSanitizer (LF_E2E_SANITIZED) freed memory stays resident in its quarantine.
    [ -n "${LF_E2E_SANITIZED:-}" ] || [ "$kb" -le $((second_kb + RSS_SLACK_KB)) ] ||
        fail "loop $n is $kb kB resident, loop 2 $second_kb kB"
done
[ "$first_gl" -gt 0 ] || fail "no GL objects counted"
finish "$scenario: $(printf '%s; ' "${loops[@]}")"
