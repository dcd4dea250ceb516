#!/usr/bin/env bash
# Builds the web page into OUT (index.html, the module, its loader and the packed content).
#
#   host/web/build_web.sh OUT RESOURCES
#
# RESOURCES is a folder of generated content (a native build's resources/). The libraries are
# built once per OUT folder (OUT/libs) from Debian's source packages; the module in OUT/wasm.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=$(realpath -m "$1")
resources=$(realpath -m "$2")
jobs=${MOONPETAL_JOBS:-$(nproc 2>/dev/null || echo 2)}

# Debian's emcc runs its JavaScript optimiser with node, which finds Debian's acorn there.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

"$here/build_libs.sh" "$out/libs/work" "$out/libs/prefix"

prefix="$out/libs/prefix"
export EM_PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
emcmake cmake -S "$root" -B "$out/wasm" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
  -DMOONPETAL_WEB_RESOURCES="$resources" -DMOONPETAL_WEB_OUTPUT="$out" >"$out/wasm-configure.log" 2>&1 \
  || { cat "$out/wasm-configure.log" >&2; exit 1; }
cmake --build "$out/wasm" -j "$jobs"
