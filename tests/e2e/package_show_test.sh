#!/usr/bin/env bash
# The Debian package end to end. Usage: package_show_test.sh installed
# (programs: see show_test_lib.sh, and LF_BUILD_DIR, the build to package, LF_INSTALL_PREFIX,
# its install prefix, LF_VERSION, the project's version)
#   installed   CPack builds the package from the build; it is unpacked into a fresh root
#               (dpkg-deb -x: no root rights needed, the machine's own packages untouched)
#               and used from there as an installed package is: its dependencies are what
#               dpkg-shlibdeps found, lf-pack and lf-capture do not depend on the UnRAR
#               library, every tool answers --version and has a man page, lf-pack builds the
#               installed sample show from another directory with the installed player and
#               reads the result back through the installed lf-unpack, and the show it made
#               plays headless with its music
scenario=$1
source "$(dirname "$0")/show_test_lib.sh"
[ "$scenario" = installed ] || { echo "unknown scenario $scenario" >&2; exit 2; }

tools=(lf-pack lf-script lf-shader lf-props lf-scene lf-capture lf-preview)

cpack --config "$LF_BUILD_DIR/CPackConfig.cmake" -B "$work/deb" >cpack.txt 2>&1 ||
    { fail "cpack failed: $(tail -n 5 cpack.txt)"; exit 1; }
deb=$(ls "$work"/deb/lumenforge_"$LF_VERSION"_*.deb) || { fail "no package lumenforge_${LF_VERSION}_*.deb"; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
for library in libunrar5 libsdl2 libavcodec libassimp libc6; do
    [[ "$depends" == *"$library"* ]] || fail "Depends names no $library: $depends"
done
[ "$(dpkg-deb -f "$deb" Section)" = non-free/video ] || fail "section $(dpkg-deb -f "$deb" Section)"

root=$work/root
dpkg-deb -x "$deb" "$root" || { fail "dpkg-deb -x failed"; exit 1; }
prefix=$root$LF_INSTALL_PREFIX
for file in bin/lumenforge bin/lumenforge-demo libexec/lumenforge/lf-unpack share/doc/lumenforge/copyright \
            share/doc/lumenforge/LICENSE share/doc/lumenforge/README.md share/lumenforge/sample-show/demo_script.bin; do
    [ -s "$prefix/$file" ] || fail "$file is not in the package"
done

for tool in "${tools[@]}"; do
    [ -x "$prefix/bin/$tool" ] || { fail "$tool is not in the package"; continue; }
    version=$("$prefix/bin/$tool" --version)
    [[ "$version" =~ ^$tool\ $LF_VERSION(\ \(git\ [0-9a-f]+(-dirty)?\))?$ ]] || fail "$tool --version says '$version'"
    [ -s "$prefix/share/man/man1/$tool.1" ] || fail "no man page for $tool"
done
for program in lf-pack lf-capture; do
    readelf -d "$prefix/bin/$program" | grep -q 'NEEDED.*libunrar' && fail "$program depends on the UnRAR library"
done
readelf -d "$prefix/libexec/lumenforge/lf-unpack" | grep -q 'NEEDED.*libunrar' || fail "lf-unpack does not read with UnRAR"

# From another directory: build the installed sample show onto the installed player (the
# lumenforge beside lf-pack), with the music beside the new show.
mkdir elsewhere && cd elsewhere || exit 2
music=$(ls "$prefix"/share/lumenforge/*.ogg)
ln -s "$music" .
"$prefix/bin/lf-pack" build "$prefix/share/lumenforge/sample-show" -o show --quiet 2>build.txt ||
    fail "lf-pack build on the installed sample show: $(tail -n 3 build.txt)"
grep -q warning build.txt && fail "lf-pack build warned: $(grep warning build.txt)"
"$prefix/bin/lf-pack" list show >list.txt || fail "lf-pack list: $(cat list.txt)"
grep -qE ' demo_script\.bin$' list.txt || fail "the new show lists no demo_script.bin"
# The installed sample show names its music by its installed path.
"$prefix/bin/lf-pack" extract "$prefix/bin/lumenforge-demo" demo --quiet || fail "lf-pack extract lumenforge-demo"
[ "$(cat demo/music.txt)" = "$LF_INSTALL_PREFIX/share/lumenforge/$(basename "$music")" ] ||
    fail "lumenforge-demo's music.txt says '$(cat demo/music.txt)'"

run_show LUMENFORGE_FIXED_FPS=5 LUMENFORGE_MAX_FRAMES=30
expect_status 0
expect_no_error_log
expect_lines_in_order stderr.txt "Lumenforge: Initialization completed successfully"
expect_line_matching stderr.txt '^Lumenforge: Music loaded successfully'
finish "$scenario"
