#!/bin/sh
# Makes the package with CPack, checks what it holds and declares, unpacks it into a scratch root, and starts the
# unpacked program: --version, then the menu entry's launcher under a virtual display, which must make the
# user's data folder and the database in it.
set -eu
build="$1"
version="$2"
scratch="$(mktemp -d)"
cleanup() {
  # The program and its virtual display end with the test, whatever way it ends: nothing started here may
  # outlive it (nor hold the files the caller had open).
  pkill -f "$scratch/root/usr/lib/virando/virando" 2>/dev/null || true
  [ -n "${display_pid:-}" ] && kill "$display_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cd "$build"
cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log"; fail "cpack"; }
deb="$(ls "$scratch"/out/virando_*.deb)"

[ "$(dpkg-deb -f "$deb" Package)" = virando ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version"
dpkg-deb -f "$deb" Depends | grep -q 'libqt6sql6-sqlite' || fail "the SQLite driver is not a dependency"
dpkg-deb -f "$deb" Depends | grep -q 'libreoffice' && fail "LibreOffice must not be required"
dpkg-deb -f "$deb" Recommends | grep -q 'libreoffice-calc' || fail "LibreOffice Calc is not recommended"

contents="$(dpkg-deb -c "$deb")"
for path in ./usr/bin/virando ./usr/bin/virando-start ./usr/lib/virando/virando ./usr/lib/virando/virando-start \
    ./usr/lib/virando/tup.xlt ./usr/share/applications/virando.desktop \
    ./usr/share/icons/hicolor/64x64/apps/virando.png; do
  echo "$contents" | grep -q " $path" || fail "$path is not in the package"
done
if [ -f "$build/src/app/libvirando_calc.so" ]; then
  echo "$contents" | grep -q ' ./usr/lib/virando/libvirando_calc.so' || fail "the spreadsheet module is not in the package"
fi
echo "$contents" | grep -q '_test\|gtest\|/bench/' && fail "tests or benchmarks are in the package"

root="$scratch/root"
dpkg -x "$deb" "$root"
desktop="$root/usr/share/applications/virando.desktop"
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$desktop" || fail "the menu entry does not validate"
fi
grep -q '^Name\[ru\]=Вирандо$' "$desktop" || fail "no Russian name in the menu entry"
grep -q '^Exec=virando-start$' "$desktop" || fail "the menu entry does not start the launcher"
grep -q '^Icon=virando$' "$desktop" || fail "the menu entry has no icon"

[ "$("$root/usr/bin/virando" --version)" = "virando $version" ] || fail "--version of the installed program"

home="$scratch/home"
mkdir -p "$home"
# A display of our own (not xvfb-run, whose children outlive it when it is killed), closed on exit.
display=":$(( 200 + $$ % 500 ))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
display_pid=$!
sleep 1
env -u XDG_DATA_HOME HOME="$home" DISPLAY="$display" QT_QPA_PLATFORM=xcb "$root/usr/bin/virando-start" \
  >"$scratch/run.log" 2>&1 &
launched=$!
database="$home/.local/share/virando/data/virando.db"
i=0
while [ ! -s "$database" ] && [ $i -lt 60 ]; do
  kill -0 "$launched" 2>/dev/null || { cat "$scratch/run.log"; fail "the installed program ended at start"; }
  sleep 0.5
  i=$((i + 1))
done
[ -s "$database" ] || { cat "$scratch/run.log"; fail "no database in the user's data folder"; }
sleep 1
kill -0 "$launched" 2>/dev/null || { cat "$scratch/run.log"; fail "the installed program did not keep running"; }
kill "$launched"
wait "$launched" 2>/dev/null || true
echo "package: $(basename "$deb"), started from $root"
