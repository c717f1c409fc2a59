#!/usr/bin/env bash
# Makes the pictures of the staff guide (docs/guide/*.png) again from the sample data, without a display:
# installs what is missing, builds the picture maker and runs it. Run it after a form has changed, look at
# the pictures, and commit them with the guide. An output folder may be given instead of docs/guide; JOBS
# limits the parallel build jobs.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$here/docs/guide}"
bash "$here/scripts/install-deps.sh"
cd "$here"
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build --parallel "${JOBS:-$(nproc)}" --target guideshots
# Old pictures go first, so that a picture the guide no longer shows does not linger.
mkdir -p "$out"
rm -f "$out"/*.png
QT_QPA_PLATFORM=offscreen "$here/build/tools/guideshots/guideshots" "$out"
