#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the program needs.
# Packages already present are skipped; apt-get runs through sudo when we are not root.
set -euo pipefail

packages=(
  # build
  g++ make cmake ninja-build pkg-config sqlite3
  qt6-base-dev libqt6sql6-sqlite libsqlite3-dev libgl-dev
  # a database server for departments that outgrow a shared file: its client library, and the server the
  # tests start for themselves
  libpq-dev postgresql-15
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # fonts and Qt's own Russian texts
  fonts-dejavu-core fonts-dejavu-extra qt6-translations-l10n
  # running under a virtual display, screenshots
  xvfb xauth imagemagick xdotool
  # making and checking the package: its dependencies, its binaries, manual page and software centre entry,
  # and Debian's own checks of it
  dpkg-dev binutils man-db desktop-file-utils appstream lintian
  # reading printed sheets back in the tests
  poppler-utils
  # spreadsheet application and its automation SDK
  libreoffice-calc libreoffice-dev libreoffice-dev-common
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
else
  sudo=(sudo)
fi

echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
# sudo clears the environment: the frontend setting goes through env, or debconf may stop to ask.
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
