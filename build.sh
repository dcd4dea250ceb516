#!/usr/bin/env bash
# The project's two set-up commands:
#   ./build.sh play   installs what is missing, builds the game and opens it in a window
#   ./build.sh test   installs what is missing, builds everything with the address and
#                     undefined-behaviour sanitizers and runs every test
# Extra arguments after `play` go to the game (for example --window 600x800 or --mute).
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  cmake ninja-build g++ pkg-config
  libsdl2-dev libsdl2-mixer-dev libpng-dev libdeflate-dev zlib1g-dev libfreetype-dev fonts-liberation
  libplist-dev nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev libsimde-dev
  libpixman-1-dev libcairo2-dev
  espeak-ng lame sox libsox-fmt-mp3
  xvfb xauth xdotool
  openjdk-17-jdk-headless libegl-dev libgles-dev libgl1-mesa-dri
)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Please install as root: apt-get install ${missing[*]}" >&2; exit 1; }
    sudo=(sudo)
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

jobs=$(nproc 2>/dev/null || echo 2)

case "${1:-}" in
  play)
    shift
    install_missing
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DMOONPETAL_TESTS=OFF
    cmake --build build -j "$jobs"
    exec build/moonpetal "$@"
    ;;
  test)
    install_missing
    cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DMOONPETAL_SANITIZE=ON -DMOONPETAL_WERROR=ON
    cmake --build build-test -j "$jobs"
    ctest --test-dir build-test --output-on-failure -j "$jobs"
    ;;
  *)
    echo "usage: ./build.sh play [game options] | ./build.sh test" >&2
    exit 2
    ;;
esac
