#!/usr/bin/env bash
# The installed package, as another developer uses it: installs the build tree into a temporary
# prefix, moves the prefix (nothing may point back at the tree or at the first prefix), builds and
# runs examples/consumer against it with CMake, compiles one file with pkg-config's flags, and runs
# the installed plume and a tool from it.
# usage: package_test.sh BUILD_DIR SOURCE_DIR GENERATOR CXX_FLAGS LINKER_FLAGS
set -euo pipefail
build=$1 source=$2 generator=$3 cxxflags=$4 ldflags=$5
tmp=$(mktemp -d "${TMPDIR:-/tmp}/zelk-package.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
export XDG_DATA_HOME=$tmp/data XDG_CACHE_HOME=$tmp/cache
unset PLUME_ASSETS
fail() { echo "package_test: $*" >&2; exit 1; }
step() { echo "== $* ($SECONDS s)"; }

step install
cmake --install "$build" --prefix "$tmp/first" >/dev/null
mv "$tmp/first" "$tmp/p"
p=$tmp/p

step layout
for f in lib/cmake/Zelk/ZelkConfig.cmake lib/cmake/Zelk/ZelkConfigVersion.cmake lib/pkgconfig/zelk.pc \
         lib/libengine_core.a lib/libzelk_crypto.a include/zelk/lib/foundation/crypto/Encrypter.h \
         include/zelk/engine/host/Host.h share/zelk/resources/Zelk.Basic.Config.json \
         share/plume/build.json bin/plume bin/zelk-bundle; do
  [ -e "$p/$f" ] || fail "not installed: $f"
done
# Test-only headers stay out; every header the package holds includes only what it holds too.
if find "$p/include" -name '*Test*' | grep -q .; then fail "test headers installed"; fi
if grep -rlE '#include <g(test|mock)/' "$p/include" | grep -q .; then fail "a header needing GoogleTest is installed"; fi
missing=$(cd "$p/include/zelk" && grep -rhoE '#include "[^"]+"' . | sed 's/#include "//; s/"$//' | sort -u |
          while read -r inc; do [ -f "$inc" ] || echo "$inc"; done)
[ -z "$missing" ] || fail "installed headers include what is not installed: $missing"
if grep -rq "$source\|$build" "$p/lib/cmake" "$p/lib/pkgconfig"; then fail "the package names the build tree"; fi

step "find_package version check"
mkdir -p "$tmp/version"
cat >"$tmp/version/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(version NONE)
find_package(Zelk 2.0 CONFIG QUIET)
if(Zelk_FOUND)
  message(FATAL_ERROR "Zelk 1.x was accepted for 2.0")
endif()
CMAKE
cmake -S "$tmp/version" -B "$tmp/version/b" -G "$generator" -DCMAKE_PREFIX_PATH="$p" >/dev/null ||
  fail "find_package(Zelk 2.0) did not refuse the 1.x package"

step "consumer: configure and build"
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$source/examples/consumer" -B "$tmp/consumer" -G "$generator" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$p" -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" "${launcher[@]}" >/dev/null
cmake --build "$tmp/consumer" >/dev/null

step "consumer: run twice"
out=$("$tmp/consumer/bin/zelk-consumer")
[ "$out" = "zelk-consumer: visit 1" ] || fail "first run said '$out'"
out=$("$tmp/consumer/bin/zelk-consumer")
[ "$out" = "zelk-consumer: visit 2" ] || fail "second run said '$out'"
[ -d "$XDG_DATA_HOME/zelk-consumer" ] || fail "no data folder of the consumer's own"
[ ! -e "$XDG_DATA_HOME/plume" ] || fail "the consumer wrote into plume's data folder"

step "pkg-config"
export PKG_CONFIG_PATH=$p/lib/pkgconfig
[ "$(pkg-config --modversion zelk)" = "1.0.0" ] || fail "pkg-config --modversion zelk"
# shellcheck disable=SC2046,SC2086
g++ -std=c++20 $cxxflags "$source/examples/consumer/pkgconfig_check.cpp" -o "$tmp/pkgconfig_check" \
  $(pkg-config --cflags --libs --static zelk) $ldflags
"$tmp/pkgconfig_check"

step "installed programs find their assets beside them"
"$p/bin/plume" --headless --frames 5 --data-dir "$tmp/plume-data" 2>/dev/null || fail "the installed plume did not run"
"$p/bin/zelk-bundle" build "$p/share/plume/bundles" "$tmp/bundles" >/dev/null 2>&1 || fail "the installed zelk-bundle did not find its configuration"
set +e
err=$(PLUME_ASSETS=$tmp/nowhere "$p/bin/plume" --headless --frames 5 --data-dir "$tmp/plume-data" 2>&1 >/dev/null)
rc=$?
set -e
[ $rc -eq 1 ] || fail "plume without assets exited $rc"
[ "$err" = "plume: no assets folder at '$tmp/nowhere' (from PLUME_ASSETS)" ] || fail "plume without assets said '$err'"
step done
