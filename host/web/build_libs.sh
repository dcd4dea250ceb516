#!/usr/bin/env bash
# Builds the libraries the engine links (zlib, libpng, libdeflate, FreeType, libplist) for
# WebAssembly from Debian's source packages, into PREFIX (include/, lib/, lib/pkgconfig/).
#
#   host/web/build_libs.sh WORK_DIR PREFIX
#
# The sources come through an apt configuration of its own inside WORK_DIR (a deb-src entry with
# the address of the machine's own Debian entry), so the machine's apt sources stay as they are.
# A finished prefix is marked with a stamp and not built again.
set -euo pipefail

work=$(realpath -m "$1")
prefix=$(realpath -m "$2")
stamp="$prefix/.libraries-built"
[ -f "$stamp" ] && exit 0

export NODE_PATH=/usr/share/nodejs
jobs=$(nproc 2>/dev/null || echo 2)
mkdir -p "$work" "$prefix/include" "$prefix/lib/pkgconfig"

# The Debian address the machine itself uses (deb822 or one-line form), else the main mirror.
debian_uri() {
  local uri=""
  if compgen -G "/etc/apt/sources.list.d/*.sources" >/dev/null; then
    uri=$(awk '/^URIs:/ {u=$2} /^Suites:/ && $0 ~ /(bookworm|stable)( |$)/ && u != "" {print u; exit}' \
      /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
  fi
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(awk '$1 == "deb" && $0 ~ / bookworm / {for (i = 2; i <= NF; i++) if ($i ~ /^(http|https|file):/) {print $i; exit}}' \
      /etc/apt/sources.list || true)
  fi
  echo "${uri:-http://deb.debian.org/debian}"
}

sources="$work/sources"
if [ ! -f "$sources/.fetched" ]; then
  apt_dir="$work/apt"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial" "$sources"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $(debian_uri) bookworm main" \
    >"$apt_dir/sources.list"
  apt_opts=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
            -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache::Archives="$apt_dir/archives"
            -o APT::Sandbox::User=root -qq)
  apt-get "${apt_opts[@]}" update
  (cd "$sources" && apt-get "${apt_opts[@]}" source --download-only zlib libpng1.6 libdeflate freetype libplist)
  touch "$sources/.fetched"
fi

# Unpacks a source package once; prints its folder.
unpack() {
  local name=$1 dsc dir
  dsc=$(ls "$sources"/"$name"_*.dsc | head -1)
  dir="$work/src/$name"
  if [ ! -d "$dir" ]; then
    mkdir -p "$work/src"
    dpkg-source --no-check -x "$dsc" "$dir" >/dev/null
  fi
  echo "$dir"
}

cflags="-O3 -msimd128"

# zlib: its configure script (Debian's tarball lacks the files its CMake list needs).
src=$(unpack zlib)
(cd "$src" && CFLAGS="$cflags" emconfigure ./configure --static --prefix="$prefix" >/dev/null \
  && emmake make -j"$jobs" libz.a >/dev/null && emmake make install >/dev/null)

# libdeflate: a plain Makefile.
src=$(unpack libdeflate)
(cd "$src" && emmake make -j"$jobs" CC=emcc AR=emar CFLAGS="$cflags" DISABLE_SHARED=1 libdeflate.a >/dev/null)
cp "$src/libdeflate.h" "$prefix/include/"
cp "$src/libdeflate.a" "$prefix/lib/"
cat >"$prefix/lib/pkgconfig/libdeflate.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: libdeflate
Description: fast DEFLATE, zlib and gzip compression
Version: 1.14
Libs: -L\${libdir} -ldeflate
Cflags: -I\${includedir}
PC

cmake_lib() {
  local src=$1; shift
  emcmake cmake -S "$src" -B "$src/build-wasm" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS="$cflags" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -Wno-dev "$@" >/dev/null 2>&1
  cmake --build "$src/build-wasm" -j "$jobs" >/dev/null
  cmake --install "$src/build-wasm" >/dev/null
}

src=$(unpack libpng1.6)
cmake_lib "$src" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON

src=$(unpack freetype)
cmake_lib "$src" -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON \
  -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON

# libplist: no configure script in the tarball; its C files compile as they are.
src=$(unpack libplist)
plist_build="$src/build-wasm"
mkdir -p "$plist_build"
plist_files=(src/base64.c src/bytearray.c src/hashtable.c src/ptrarray.c src/time64.c src/xplist.c src/bplist.c
             src/plist.c libcnary/node.c libcnary/node_list.c)
plist_defs=(-D__LITTLE_ENDIAN__=1 -DHAVE_MEMMEM=1 -DHAVE_STRPTIME=1 -DHAVE_GMTIME_R=1 -DHAVE_LOCALTIME_R=1
            -DHAVE_TIMEGM=1 -DHAVE_TM_TM_GMTOFF=1 -DHAVE_TM_TM_ZONE=1)
objects=()
for f in "${plist_files[@]}"; do
  obj="$plist_build/$(basename "${f%.c}").o"
  emcc $cflags "${plist_defs[@]}" -I"$src/include" -I"$src/src" -I"$src/libcnary/include" -c "$src/$f" -o "$obj"
  objects+=("$obj")
done
rm -f "$prefix/lib/libplist-2.0.a"
emar rcs "$prefix/lib/libplist-2.0.a" "${objects[@]}"
mkdir -p "$prefix/include/plist"
cp "$src"/include/plist/*.h "$prefix/include/plist/"
plist_version=$(sed -n 's/^libplist (\([0-9.]*\).*/\1/p;q' "$src/debian/changelog")
cat >"$prefix/lib/pkgconfig/libplist-2.0.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: libplist
Description: property list reading and writing
Version: ${plist_version:-2.2.0}
Libs: -L\${libdir} -lplist-2.0
Cflags: -I\${includedir}
PC

# nlohmann-json is headers only: the Debian package's headers and CMake package, placed in the
# prefix so the web configuration searches nothing of the machine's own.
mkdir -p "$prefix/share/cmake"
rm -rf "$prefix/include/nlohmann" "$prefix/share/cmake/nlohmann_json"
cp -r /usr/include/nlohmann "$prefix/include/"
cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"

touch "$stamp"
