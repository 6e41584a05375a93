#!/usr/bin/env bash
# Runs the player headless on shows that exercise the resource libraries (render targets,
# textures, shaders) and checks the debug lines, the exit status, error_log.txt and the
# colours of the captured frames. Usage: resource_show_test.sh <scenario>
# (programs: see show_test_lib.sh)
#   textures          one picture of each image format, each shown full screen in turn; a
#                     shader list with a 3-byte file, a missing file and a skinned and a plain
#                     vertex shader, none of which stops start-up
#   missing-texture   an undecodable picture (error log, start-up goes on) and then a picture
#                     that is not in the folder: lf-pack build refuses the folder, naming the
#                     file; packed unchecked, start-up ends with its name, exit status 1
#   lose-targets      pictures drawn into render targets 1 and 2 and shown through their
#                     "<Target 1>" and "<Target 2>" textures while the device is lost every
#                     4 frames: the pictures stay on screen across every restore
scenario=$1
source "$(dirname "$0")/show_test_lib.sh"

# Colours the pictures are made in, by name.
declare -A colours=([red]=FF0000 [green]=00FF00 [blue]=0000FF [yellow]=FFFF00 [magenta]=FF00FF
                    [cyan]=00FFFF [orange]=FF8000)

# The name of the colour within 24 of RRGGBB in every channel, or "other".
colour_name() {
    local name value channel
    for name in "${!colours[@]}"; do
        value=${colours[$name]}
        for channel in 0 2 4; do
            local difference=$((16#${value:$channel:2} - 16#${1:$channel:2}))
            [ ${difference#-} -le 24 ] || continue 2
        done
        echo "$name"
        return
    done
    echo other
}

# The named colours at the centre of the captured frames, in frame order, each run of equal
# colours once; frames of other colours (loading screen, black frames of a restore) are left
# out.
shown_colours() {
    local colour name last="" shown=()
    while read -r colour; do
        name=$(colour_name "$colour")
        if [ "$name" != other ] && [ "$name" != "$last" ]; then
            shown+=("$name")
            last=$name
        fi
    done < <("$LF_FIXTURE" centre capture/frame_*.png)
    echo "${shown[*]}"
}

expect_shown_colours() {
    local shown
    shown=$(shown_colours)
    [ "$shown" = "$*" ] || fail "frames show '$shown', expected '$*'"
}

mkdir content
case "$scenario" in
textures)
    for picture in red.png green.jpg blue.bmp yellow.tga magenta.dds; do
        "$LF_FIXTURE" picture "content/$picture" "${colours[${picture%.*}]}" || fail "no $picture"
    done
    # Mip levels, compressed formats and the one-level default, all from the same table.
    describe textures '{"Type": "TextureList",
        "0": {"Type": "Texture", "filename": "red.png"},
        "1": {"Type": "Texture", "filename": "green.jpg", "mipmaps": 1},
        "2": {"Type": "Texture", "filename": "blue.bmp", "compression": 1},
        "3": {"Type": "Texture", "filename": "yellow.tga", "texture_format": 1, "compression": 1},
        "4": {"Type": "Texture", "filename": "magenta.dds", "mipmaps": 1}}'
    printf 'vs.1.1\nm4x4 oPos, v0, c0\nmov oD0, v1\n' >skinned.vsh
    printf 'vs.1.1\nm4x4 oPos, v0, c0\nmov oT0.xy, v7\n' >plain.vsh
    "$LF_SHADER" assemble skinned.vsh -o content/x.4.vso >/dev/null || fail "lf-shader failed"
    "$LF_SHADER" assemble plain.vsh -o content/x.5.vso >/dev/null || fail "lf-shader failed"
    printf 'VSO' >content/short.vso
    describe shaders '{"Type": "ShaderList",
        "0": {"filename": "short.vso"},
        "1": {"filename": "missing.vso"},
        "2": {"filename": "x.4.vso"},
        "3": {"filename": "x.5.vso"}}'
    compile_timeline '
        0:00:000 Animate Image 0 60 0 0 "red.png" 0 {"$controller": [[0, 1.0]]}
        0:00:060 Animate Image 0 60 0 0 "green.jpg" 0 {"$controller": [[0, 1.0]]}
        0:00:120 Animate Image 0 60 0 0 "blue.bmp" 0 {"$controller": [[0, 1.0]]}
        0:00:180 Animate Image 0 60 0 0 "yellow.tga" 0 {"$controller": [[0, 1.0]]}
        0:00:240 Animate Image 0 60 0 0 "magenta.dds" 0 {"$controller": [[0, 1.0]]}'
    pack content
    run_show LUMENFORGE_CAPTURE=capture
    expect_status 0
    expect_lines_in_order stderr.txt "${startup_lines[@]}"
    expect_line_matching stderr.txt '^Lumenforge: Execution stops at 0:00:3[0-9]{2}'
    expect_no_error_log
    expect_shown_colours red green blue yellow magenta
    ;;
missing-texture)
    printf 'not a picture' >content/broken.png
    describe textures '{"Type": "TextureList",
        "0": {"Type": "Texture", "filename": "broken.png"},
        "1": {"Type": "Texture", "filename": "missing.png"}}'
    status=0
    "$LF_PACK" build content --player "$LF_PLAYER" -o refused --quiet 2>refusal.txt || status=$?
    [ "$status" -eq 1 ] || fail "lf-pack build packed a folder with a missing texture (status $status)"
    [ ! -e refused ] || fail "lf-pack build wrote the refused show"
    grep -qxF 'lf-pack: error: textures.bin: $["1"].filename: texture file "missing.png" is not in the folder' refusal.txt ||
        fail "lf-pack build did not name the missing texture: $(cat refusal.txt)"
    grep -qF 'content: 1 error above would stop the show at start-up; nothing written' refusal.txt ||
        fail "lf-pack build did not say what stopped it: $(cat refusal.txt)"
    pack content --no-check
    run_show
    expect_status 1
    failed_line="D3DXCreateTextureFromFileInMemoryEx failed with error D3DXERR_INVALIDDATA"
    expect_lines_in_order stderr.txt "Lumenforge: Init stage 2/4 - Loading textures" "$failed_line"
    grep -qx 'Error!: Cannot open texture file "missing.png"' stderr.txt ||
        fail "no 'Error!: Cannot open texture file \"missing.png\"' line"
    grep -q 'Loading shaders' stderr.txt && fail "start-up went on after the missing texture"
    # The log: the machine description, then the one failed call.
    if [ -f error_log.txt ]; then
        head -n 1 error_log.txt | grep -q '^BASS version  ' || fail "error_log.txt does not start with the machine description"
        [ "$(grep -c 'failed with error' error_log.txt)" -eq 1 ] && grep -qx "$failed_line"$'\r' error_log.txt ||
            fail "error_log.txt does not end in the one line '$failed_line'"
    else
        fail "no error_log.txt"
    fi
    ;;
lose-targets)
    "$LF_FIXTURE" picture content/cyan.png "${colours[cyan]}" || fail "no cyan.png"
    "$LF_FIXTURE" picture content/orange.png "${colours[orange]}" || fail "no orange.png"
    describe targets '{"Type": "Targets", "target0": 5, "target1": 5, "target2": 6}'
    describe textures '{"Type": "TextureList",
        "0": {"Type": "Texture", "filename": "cyan.png"},
        "1": {"Type": "Texture", "filename": "orange.png"}}'
    # Channel 1 draws a picture into a target, then channel 0 lays that target on the screen.
    compile_timeline '
        0:00:000 Animate Image 0 200 1 1 "cyan.png" 0 {"$controller": [[0, 1.0]]}
        0:00:000 Animate Image 0 200 0 0 "<Target 1>" 0 {"$controller": [[0, 1.0]]}
        0:00:200 Animate Image 0 200 2 1 "orange.png" 0 {"$controller": [[0, 1.0]]}
        0:00:200 Animate Image 0 200 0 0 "<Target 2>" 0 {"$controller": [[0, 1.0]]}'
    pack content
    run_show LUMENFORGE_CAPTURE=capture LUMENFORGE_LOSE_DEVICE_EVERY=4
    expect_status 0
    # Restores while each target is on screen, and the show reaches its end.
    expect_line_matching stderr.txt '^Lumenforge: Restoring lost device @0:00:1[0-9]{2}'
    expect_line_matching stderr.txt '^Lumenforge: Restoring lost device @0:00:3[0-9]{2}'
    expect_line_matching stderr.txt '^Lumenforge: Execution stops at 0:00:4[0-9]{2}'
    expect_no_error_log
    expect_shown_colours cyan orange
    ;;
*)
    echo "unknown scenario $scenario" >&2
    exit 2
    ;;
esac
finish "$scenario"
