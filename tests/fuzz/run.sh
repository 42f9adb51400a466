#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz/fuzz_*.cpp) with clang and the
# sanitizers in build-fuzz, then runs each for a bounded time: the argument in
# seconds, default 30. Fails when any target finds a crash.
set -euo pipefail
secs=${1:-30}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build-fuzz

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
  -DVELIVAR_FUZZ=ON -DVELIVAR_BENCH=OFF -DVELIVAR_SANITIZE=ON \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
cmake --build "$build" --target fuzz restool mkworld -j4

# Seed inputs: a few real resource files from the resource tool.
seeds=$build/fuzz-seeds
rm -rf "$seeds" && mkdir -p "$seeds"
(
  cd "$seeds"
  tool=$build/tools/restool/restool
  printf 'plain resource' > a
  for i in $(seq 1 200); do printf 'compressible text %d ' "$((i % 7))"; done > b
  printf 'xy' > c
  "$tool" add one.res 3 a >/dev/null
  "$tool" add two.res 300 b -z -t 5 >/dev/null
  "$tool" compound two.res 301 a b c -z >/dev/null
  "$tool" compound two.res 302 c a >/dev/null
  "$tool" add two.res 303 c -l >/dev/null
  rm -f a b c
)
# Seeds of one target alone, in a folder of its own (a corpus folder is read
# with its subfolders): the world target starts from a small generated
# catalogue.
world_seeds=$build/fuzz-seeds-world
rm -rf "$world_seeds" && mkdir -p "$world_seeds"
"$build/tools/pile/worldgen/mkworld" 0 "$world_seeds"
rm -f "$world_seeds"/cat00bg.res
# As a whole file: the target takes an input whose first byte is odd as the file.
{ printf '\001'; cat "$world_seeds"/cat00sm.res; } > "$world_seeds"/whole
rm -f "$world_seeds"/cat00sm.res

# Whole-file seeds from the sample pile the build wrote: the pile files a
# target's "// seeds:" line names, relative to the game folder, each given
# whole (first byte odd), in a folder of the target's own.
pile_seeds() { # pile_seeds <source> <folder>
  local line f
  line=$(grep -m1 '^// *seeds:' "$1" || true)
  [ -n "$line" ] || return 1
  rm -rf "$2" && mkdir -p "$2"
  for f in ${line#*seeds:}; do
    { printf '\001'; cat "$build/game/$f"; } > "$2/${f//\//_}"
  done
}

status=0
for src in "$root"/tests/fuzz/fuzz_*.cpp; do
  name=$(basename "$src" .cpp)
  corpus=$build/corpus/$name
  artifacts=$build/artifacts
  mkdir -p "$corpus" "$artifacts"
  extra=()
  [ "$name" = fuzz_world ] && extra=("$world_seeds")
  pile_seeds "$src" "$build/fuzz-seeds-$name" && extra+=("$build/fuzz-seeds-$name")
  echo "== $name, ${secs} s"
  if ! ASAN_OPTIONS=detect_leaks=1 "$build/tests/fuzz/$name" -max_total_time="$secs" \
      -artifact_prefix="$artifacts/$name-" -print_final_stats=1 "$corpus" "$seeds" "${extra[@]}"; then
    echo "== $name found a crash; inputs in $artifacts"
    status=1
  fi
done
exit $status
