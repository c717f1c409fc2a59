#!/bin/sh
# Makes the package with CPack, checks what it holds and declares (lintian, when installed, finds nothing at its
# default level), unpacks it into a scratch root, checks the unpacked binaries, manual page and software centre
# entry, and starts the unpacked program: --version, then the menu entry's launcher under a virtual display,
# which must make the user's data folder and the database in it.
set -eu
build="$1"
version="$2"
revision="$3"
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
[ "$(dpkg-deb -f "$deb" Version)" = "$version-$revision" ] || fail "version"
[ "$(dpkg-deb -f "$deb" Maintainer)" = "Virando developers <dev@virando.invalid>" ] || fail "maintainer"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
echo "$depends" | grep -q 'libqt6sql6-sqlite' || fail "the SQLite driver is not a dependency"
echo "$depends" | grep -q 'libreoffice\|uno' && fail "LibreOffice must not be required"
dpkg-deb -f "$deb" Recommends | grep -q 'libreoffice-calc' || fail "LibreOffice Calc is not recommended"
# The libraries the program links, each with the least version its symbols need.
for library in libc6 'libstdc++6' libgcc-s1 libsqlite3-0 libpq5 libqt6core6 libqt6gui6 libqt6widgets6 libqt6sql6 \
    libqt6printsupport6; do
  case ", $depends," in
    *", $library (>= "[0-9]*")"*) ;;
    *) fail "Depends has no version of $library" ;;
  esac
done

if command -v lintian >/dev/null 2>&1; then
  # Root is warned about; everything else at the default level is a fault.
  lintian_output="$(lintian "$deb" 2>&1 | grep -v '^running with root privileges' || true)"
  echo "lintian: ${lintian_output:-nothing to report}"
  [ -z "$lintian_output" ] || fail "lintian reports the package"
fi

contents="$(dpkg-deb -c "$deb")"
for path in ./usr/bin/virando ./usr/bin/virando-start ./usr/lib/virando/virando ./usr/lib/virando/virando-start \
    ./usr/lib/virando/tup.xlt ./usr/share/applications/virando.desktop \
    ./usr/share/icons/hicolor/64x64/apps/virando.png ./usr/share/doc/virando/copyright \
    ./usr/share/doc/virando/changelog.Debian.gz ./usr/share/man/man1/virando.1.gz \
    ./usr/share/man/man1/virando-start.1.gz ./usr/share/metainfo/invalid.virando.Virando.metainfo.xml; do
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

# The binaries: no run path (the office's runtime is loaded from its own folder), hardened, stripped.
program="$root/usr/lib/virando/virando"
module="$root/usr/lib/virando/libvirando_calc.so"
for elf in "$program" "$module"; do
  [ -f "$elf" ] || continue
  name="${elf#"$root"}"
  dynamic="$(readelf -dW "$elf")"
  echo "$dynamic" | grep -E '\((RPATH|RUNPATH)\)' && fail "$name has a run path"
  echo "$dynamic" | grep -qE '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' || fail "$name is not bound at start"
  readelf -lW "$elf" | grep -q GNU_RELRO || fail "$name has no read-only relocations"
  readelf -SW "$elf" | grep -E ' \.(symtab|debug_[a-z]+) ' && fail "$name is not stripped"
  readelf -sW --dyn-syms "$elf" | grep -q ' __stack_chk_fail' || fail "$name has no stack protector"
done
readelf -dW "$program" | grep -qE '\(FLAGS_1\).*PIE' || fail "the program is not position-independent"

# The installed program looks for its module beside itself only, never in the build: no folder of the build is
# named in it, neither as 8-bit text nor as a Qt string (UTF-16).
perl -e '
  my ($dir, $file) = @ARGV;
  open(my $in, "<:raw", $file) or die "$file: $!";
  local $/;
  my $bytes = <$in>;
  my $wide = join("", map { $_ . "\0" } split(//, $dir));
  exit(index($bytes, "$dir/src/app\0") >= 0 || index($bytes, $wide) >= 0 ? 1 : 0);
' "$build" "$program" || fail "the installed program names the build folder $build"

# The manual page: gzipped as Debian wants it, made from the same text as --help, every option of the one in
# the other with its words, and virando-start's page the same page.
page="$root/usr/share/man/man1/virando.1.gz"
[ "$(readlink "$root/usr/share/man/man1/virando-start.1.gz")" = virando.1.gz ] || fail "virando-start has no page"
help="$("$root/usr/bin/virando" --help)"
# The options as --help lists them: names from the first column, each text joined over its lines.
help_options="$(printf '%s\n' "$help" | awk -F'  +' '/^  -/ { print $2 }' | grep -oE -- '--?[a-z][a-z-]*' | sort)"
help_texts="$(printf '%s\n' "$help" | awk '
  /^  -/ { if (text != "") print text; sub(/^  -[^ ]*( [^ ]+)*  +/, ""); text = $0; next }
  /^   / && text != "" { sub(/^ +/, ""); text = text " " $0; next }
  { if (text != "") print text; text = "" }
  END { if (text != "") print text }')"
[ -n "$help_options" ] && [ -n "$help_texts" ] || fail "no options in --help"
if command -v man >/dev/null 2>&1; then
  # What groff says of the page is a fault; a locale this machine lacks is not.
  rendered="$(MANWIDTH=120 man -l -E UTF-8 -P cat "$page" 2>"$scratch/man.log" |
    sed 's/\xe2\x80\x90/-/g; s/\xe2\x88\x92/-/g')" || { cat "$scratch/man.log"; fail "man"; }
  grep -v "can't set the locale" "$scratch/man.log" && fail "the manual page has errors"
else
  rendered="$(gzip -dc "$page")"
fi
page_options="$(printf '%s\n' "$rendered" | awk '/^ПАРАМЕТРЫ$/ { on = 1; next } /^[^ ]/ { on = 0 } on' |
  grep -E '^ +-' | grep -oE -- '--?[a-z][a-z-]*' | sed 's/\\//g' | sort)"
[ "$page_options" = "$help_options" ] || fail "the manual page's options ($page_options) are not --help's ($help_options)"
flat="$(printf '%s\n' "$rendered" | tr -s ' \n' '  ')"
printf '%s\n' "$help_texts" | while IFS= read -r text; do
  case "$flat" in
    *"$text"*) ;;
    *) echo "not in the manual page: $text" ;;
  esac
done >"$scratch/missing-texts"
[ -s "$scratch/missing-texts" ] && { cat "$scratch/missing-texts"; fail "the manual page lacks texts of --help"; }
printf '%s\n' "$rendered" | grep -q '^ *virando, virando-start - ' || fail "the manual page has no name line"

# The software centre entry: valid as AppStream has it, without the network, and pointing at the menu entry.
metainfo="$root/usr/share/metainfo/invalid.virando.Virando.metainfo.xml"
if command -v appstreamcli >/dev/null 2>&1; then
  appstreamcli validate --no-net "$metainfo" || fail "the AppStream entry does not validate"
fi
grep -q '<id>invalid.virando.Virando</id>' "$metainfo" || fail "the AppStream entry's id is not its file's"
grep -q '<launchable type="desktop-id">virando.desktop</launchable>' "$metainfo" ||
  fail "the AppStream entry does not name the menu entry"
grep -q "<release version=\"$version\" " "$metainfo" || fail "the AppStream entry does not name this version"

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
