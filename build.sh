#!/usr/bin/env bash
# The project's two set-up commands:
#   ./build.sh play   installs what is missing, builds the game and opens it in a window
#   ./build.sh test   installs what is missing, builds everything with the address and
#                     undefined-behaviour sanitizers and runs every test, the web page's in Chromium
#   ./build.sh web    builds the web page into build-web/ and serves it on the loopback
#                     (--no-serve only builds)
# Extra arguments after `play` go to the game (for example --window 600x800 or --mute).
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  cmake ninja-build g++ pkg-config
  libsdl2-dev libsdl2-mixer-dev libpng-dev libdeflate-dev zlib1g-dev libfreetype-dev fonts-liberation
  libplist-dev nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev libsimde-dev
  libpixman-1-dev libcairo2-dev
  festival festvox-us-slt-hts espeak-ng flite lame sox libsox-fmt-mp3
  xvfb xauth xdotool
  openjdk-17-jdk-headless libegl-dev libgles-dev libgl1-mesa-dri
  clang-14 libclang-rt-14-dev
)

# The web page: Emscripten, what builds the libraries from their source packages, and the browser
# its test plays in (node and npm for the test's driver, unless the machine has them already).
web_packages=(emscripten node-acorn dpkg-dev python3 chromium chromium-driver)
command -v npm >/dev/null && command -v node >/dev/null || web_packages+=(nodejs npm)

install_missing() {
  local missing=()
  for p in "${packages[@]}" "$@"; do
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

# The arm64 proof, part of `test`: the engine, the game and their main tests (render, scene,
# actions, files and store, the levels' scenarios) cross-built with Debian's arm64 compilers and
# the arm64 builds of the libraries, and run under qemu-user; the renderer's paths test fails there
# if the NEON kernels fell back to the portable loops. Lean for a small CI machine: no sanitizers,
# only these tests, the content of the native test build. Tests that fork (the killed writes) or
# start threads (the renderer's bands) are left to the native run: both hang under qemu-user.
arm64_packages=(
  g++-aarch64-linux-gnu qemu-user
  libpng-dev:arm64 libdeflate-dev:arm64 zlib1g-dev:arm64 libfreetype-dev:arm64 libplist-dev:arm64
  libgtest-dev:arm64 libgmock-dev:arm64
)
arm64_tests=(
  engine_render_test engine_render_paths_test engine_scene_test engine_actions_test engine_platform_test particles_test
  game_bath_test game_bath_rules_test game_spa_test game_makeup_test game_dressup_test game_photo_test
)

arm64_test() {
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" dpkg --add-architecture arm64
  fi
  local packages=("${arm64_packages[@]}")  # the list install_missing reads
  install_missing
  # -O2: GCC 12 at -O3 warns falsely inside the standard library's strings for arm64.
  cmake -S . -B build-arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
    -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" \
    -DMOONPETAL_DESKTOP=OFF -DMOONPETAL_JNI_LIBRARY=OFF -DMOONPETAL_WERROR=ON \
    -DMOONPETAL_PREBUILT_RESOURCES="$PWD/build-test/resources"
  cmake --build build-arm64 -j "$jobs" --target "${arm64_tests[@]}"
  local names
  names=$(IFS='|'; echo "${arm64_tests[*]}")
  GTEST_FILTER='-*Killed*:*Bands*' ctest --test-dir build-arm64 --output-on-failure -j "$jobs" -R "^(${names})\$"
  qemu-aarch64 -L /usr/aarch64-linux-gnu build-arm64/tests/engine/engine_render_paths_test \
    --gtest_filter='*VectorFormIsTaken' | grep 'vector paths: 128-bit (NEON)'
}

# build_web RESOURCES: the page into build-web/ with the content generated into RESOURCES.
build_web() {
  MOONPETAL_JOBS="$jobs" host/web/build_web.sh build-web "$1"
}

# The renderer's vector bodies against its scalar reference in WebAssembly and the page's density
# decisions (both under node), then the page played in Debian's Chromium
# (tests/web/browser_test.mjs), its driver from npm as locked.
test_web() {
  # (Debian's emcc runs its JavaScript optimiser with node, which finds Debian's acorn there.)
  NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH} cmake --build build-web/wasm --target render_paths_web -j "$jobs"
  node --no-experimental-fetch build-web/wasm/tests/render_paths_test.js
  node tests/web/density_test.mjs
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
  node tests/web/browser_test.mjs build-web
}

# The fuzz targets (tests/fuzz/README.md): a clang build of the engine and game libraries with
# libFuzzer and the sanitizers, each target run for a few seconds from its seed corpus.
fuzz_short_run() {
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DMOONPETAL_FUZZ=ON
  cmake --build build-fuzz -j "$jobs"
  ctest --test-dir build-fuzz --output-on-failure -j "$jobs"
}

case "${1:-}" in
  play)
    shift
    install_missing
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DMOONPETAL_TESTS=OFF
    cmake --build build -j "$jobs"
    exec build/moonpetal "$@"
    ;;
  test)
    install_missing "${web_packages[@]}"
    cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DMOONPETAL_SANITIZE=ON -DMOONPETAL_WERROR=ON
    cmake --build build-test -j "$jobs"
    ctest --test-dir build-test --output-on-failure -j "$jobs"
    arm64_test
    # The web page, built Release with the content the test build generated, then played.
    build_web build-test/resources
    test_web
    fuzz_short_run
    ;;
  web)
    shift
    install_missing "${web_packages[@]}"
    cmake -S . -B build-web/native -G Ninja -DCMAKE_BUILD_TYPE=Release -DMOONPETAL_TESTS=OFF -DMOONPETAL_DESKTOP=OFF
    cmake --build build-web/native --target moonpetal_assets -j "$jobs"
    build_web build-web/native/resources
    [ "${1:-}" = "--no-serve" ] && exit 0
    exec python3 host/web/serve.py build-web --host "${MOONPETAL_WEB_HOST:-127.0.0.1}" --port "${MOONPETAL_WEB_PORT:-8080}"
    ;;
  *)
    echo "usage: ./build.sh play [game options] | ./build.sh test | ./build.sh web [--no-serve]" >&2
    exit 2
    ;;
esac
