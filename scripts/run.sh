#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it in the current working directory, with the
# options given (see --help).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh"
exec "$here/build/src/app/virando" "$@"
