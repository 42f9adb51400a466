#!/usr/bin/env bash
# Set-up, build, run and test on a fresh Debian machine.
#   bash velivar.sh run      build and start the game on the sample data
#   bash velivar.sh test     build and run every test
#   bash velivar.sh asan     the tests again, built with the sanitizers
#   bash velivar.sh deps     only install the Debian packages the build needs
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

PACKAGES=(build-essential cmake ninja-build pkg-config
          libgtest-dev libgmock-dev libbenchmark-dev libsdl2-dev
          clang libclang-rt-14-dev sox libpng-dev xvfb xauth netpbm espeak-ng)

deps() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

jobs=$(nproc 2>/dev/null || echo 4)

build() { # build <dir> [cmake options...]
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

case "${1:-}" in
  deps) deps ;;
  run)
    deps
    build build
    game="$root/build/game"
    if [ -x build/src/pelor/pelor ]; then
      mkdir -p "$game"
      # The game writes its configuration back only into a file it found at
      # start: an installed game comes with one, empty at first.
      [ -e "$game/pelor.cfg" ] || : > "$game/pelor.cfg"
      # A bare word is a switch: "run fly" is "run +fly".
      args=()
      for a in "${@:2}"; do
        case "$a" in +*|-*|/*|*=*) args+=("$a") ;; *) args+=("+$a") ;; esac
      done
      cd "$game" && exec "$root/build/src/pelor/pelor" "${args[@]}"
    else
      echo "Built. The game program does not exist yet; nothing to start."
    fi
    ;;
  test)
    deps
    build build
    SDL_AUDIODRIVER=dummy ctest --test-dir build -j "$jobs" --output-on-failure --timeout 300
    ;;
  asan)
    deps
    build build-asan -DVELIVAR_SANITIZE=ON -DVELIVAR_BENCH=OFF
    SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir build-asan -j "$jobs" --output-on-failure --timeout 600
    ;;
  *)
    sed -n '2,6p' "$0"; exit 2 ;;
esac
