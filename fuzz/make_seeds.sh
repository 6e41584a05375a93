#!/usr/bin/env bash
# Remakes the seed corpora under fuzz/corpus from the sample show's sources, with the authoring
# tools and fuzz_make_seeds of a build made with -DLF_FUZZ=ON (or any build holding the tools
# and fuzz_make_seeds). Seeds are named seed_*; the inputs of fixed faults (any other name)
# are kept. Usage: fuzz/make_seeds.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-fuzz}
corpus=$root/fuzz/corpus
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --build "$build" --target lf-props lf-script lf-shader lf-scene lf-pack fuzz_make_seeds >/dev/null
tool() { "$build/tools/$1/$1" "${@:2}" 2>/dev/null; }

find "$corpus" -name 'seed_*' -delete 2>/dev/null || true
mkdir -p "$corpus"

# seed <target> <name> <selector byte in octal or ""> <file>: the file, after the selector
# byte the target reads first (if any).
seed() {
  mkdir -p "$corpus/$1"
  { [ -z "$3" ] || printf "\\$3"; cat "$4"; } >"$corpus/$1/seed_$2"
}

# Descriptions: PropertySet files, and the JSON they come from.
for name in targets textures shaders scenes; do
  tool lf-props build "$root/demo/show/$name.json" -o "$work/$name.bin"
  seed property_set "$name" "" "$work/$name.bin"
  seed lf_props "$name.json" 000 "$root/demo/show/$name.json"
  seed lf_props "$name.bin" 001 "$work/$name.bin"
done

# The timeline, as text and compiled.
tool lf-script compile "$root/demo/show/timeline.lfs" -o "$work/demo_script.bin"
seed script_records timeline "" "$work/demo_script.bin"
seed lf_script timeline.lfs 000 "$root/demo/show/timeline.lfs"
seed lf_script timeline.bin 001 "$work/demo_script.bin"

# Shaders, as text and assembled; the shader target's key word first (0: defaults, 0x5555:
# every kind of texture across the stages).
for source in lit.vsh lit.4.vsh glow.psh; do
  ext=${source##*.}
  tool lf-shader assemble "$root/demo/shaders/$source" -o "$work/$source.${ext/sh/so}"
  seed lf_shader "$source" 000 "$root/demo/shaders/$source"
  seed lf_shader "$source.${ext/sh/so}" 001 "$work/$source.${ext/sh/so}"
  { printf '\0\0\0\0'; cat "$work/$source.${ext/sh/so}"; } >"$work/key0"
  seed shader "$source.${ext/sh/so}" "" "$work/key0"
  { printf '\125\125\005\0'; cat "$work/$source.${ext/sh/so}"; } >"$work/keyMixed"
  seed shader "$source.${ext/sh/so}.kinds" "" "$work/keyMixed"
done

# The scene: its description, its scene file and its two smallest geometry files.
tool lf-scene build "$root/demo/show/scenes/hall.json" -o "$work/scene"
seed scene_json hall.json "" "$root/demo/show/scenes/hall.json"
seed scene_file hall.scn "" "$work/scene/hall.scn"
for geo in $(ls -S -r "$work/scene/"*.geo | head -2); do
  seed geometry_file "$(basename "$geo")" "" "$geo"
done

# Packed shows on a stand-in player: stored, compressed and solid archives of a few files.
mkdir -p "$work/content/sub"
cp "$work/targets.bin" "$work/demo_script.bin" "$work/content/"
cp "$work/lit.vsh.vso" "$work/content/sub/"
printf 'player' >"$work/player"
for level in 0 3; do
  tool lf-pack build "$work/content" --player "$work/player" --level $level -o "$work/show$level" --quiet
  seed archive "level$level" "" "$work/show$level"
done
tool lf-pack build "$work/content" --player "$work/player" --solid -o "$work/solid" --quiet
seed archive solid "" "$work/solid"

# Whole shows: the sample show's content and the shows the end-to-end tests pack (those of a
# build that has the player; each test copies its folder out as it packs it).
cmake --build "$build" --target lumenforge_demo >/dev/null
"$build/fuzz/fuzz_make_seeds" show "$build/demo/show/content" "$corpus/show_startup/seed_sample"
if [ -n "$(cd "$build" && ctest -N -R '^e2e_(player|resource|music)_' | grep 'Test *#')" ]; then
  mkdir -p "$work/e2e"
  (cd "$build" && LF_E2E_KEEP_SHOWS=$work/e2e ctest -R '^e2e_(player|resource|music)_' >/dev/null) || true
  for show in "$work/e2e"/*; do
    "$build/fuzz/fuzz_make_seeds" show "$show" "$corpus/show_startup/seed_e2e_$(basename "$show")"
  done
fi

# Controller blocks, pictures, DDS files and vertex declarations.
"$build/fuzz/fuzz_make_seeds" "$work/made"
for dir in "$work/made"/*; do
  for file in "$dir"/*; do
    seed "$(basename "$dir")" "$(basename "$file")" "" "$file"
  done
done
echo "seeds: $(find "$corpus" -name 'seed_*' | wc -l) files under fuzz/corpus"
