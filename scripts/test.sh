#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: first the release build, then a debug
# build with the address and undefined-behaviour sanitizers (VIRANDO_SANITIZE=0 skips the second run).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh"
cd "$here/build"
ctest --output-on-failure --timeout 600 -j "$(nproc)"

if [ "${VIRANDO_SANITIZE:-1}" != 0 ]; then
  cd "$here"
  generator=()
  command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
  if [ ! -f build-sanitize/CMakeCache.txt ]; then
    cmake -S . -B build-sanitize "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug -DVIRANDO_SANITIZE=ON -DVIRANDO_BENCH=OFF
  fi
  cmake --build build-sanitize --parallel "$(nproc)"
  cd build-sanitize
  # Leaks are not checked: Qt and fontconfig keep caches to the end of the process.
  started=$(date +%s)
  ASAN_OPTIONS=detect_leaks=0:halt_on_error=1:abort_on_error=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --output-on-failure --timeout 900 -j "$(nproc)"
  echo "sanitizer run: $(( $(date +%s) - started )) s"
fi
