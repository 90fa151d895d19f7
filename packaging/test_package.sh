#!/usr/bin/env bash
# test_package.sh BUILD_DIR PACKAGE_NAME
#
# Builds the Debian package from the build tree's binaries into a scratch directory, checks
# what it holds, unpacks it into a scratch root and runs the programs from there without a
# display: --help and --version of each, a wrong option, and an import of a generated export
# into an installation directory named by the user's settings file, then a reindex of it.
# Also: desktop-file-validate on the desktop entries, every manual page rendered without
# warnings, lintian without errors or warnings.
set -euo pipefail
build=$(cd "$1" && pwd)
name=$2

scratch=$(mktemp -d "${TMPDIR:-/tmp}/brvn-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

step "cpack"
cmake --build "$build" --target package_contents >"$scratch/build.log" 2>&1 ||
  { cat "$scratch/build.log"; fail "building the package's contents"; }
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack"; }
debs=("$scratch"/out/"$name"_*.deb)
[ -f "${debs[0]}" ] || fail "no package ${name}_*.deb in $(ls "$scratch/out")"
deb=${debs[0]}
echo "$(basename "$deb")"

step "control"
dpkg-deb -f "$deb" Package Version Architecture Depends
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libsqlite3-0 libsodium23 libicu72 libedit2; do
  [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done

step "contents"
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$scratch/contents"
for path in \
    /usr/bin/brvimp10 /usr/bin/brvidx10 /usr/bin/brvsql /usr/bin/brvdosexport \
    /usr/share/applications/brvimp10.desktop /usr/share/applications/brvidx10.desktop \
    /usr/share/icons/hicolor/scalable/apps/brvimp10.svg \
    /usr/share/icons/hicolor/scalable/apps/brvidx10.svg \
    /usr/share/man/man1/brvimp10.1.gz /usr/share/man/man1/brvidx10.1.gz \
    /usr/share/man/man1/brvsql.1.gz /usr/share/man/man1/brvdosexport.1.gz \
    /usr/share/brvn/scripts/qComCreate.sql /usr/share/brvn/scripts/qRokCreate.sql \
    /usr/share/doc/"$name"/README.md /usr/share/doc/"$name"/LICENSE \
    /usr/share/doc/"$name"/copyright /usr/share/doc/"$name"/changelog.gz; do
  grep -qx -- "$path" "$scratch/contents" || fail "the package lacks $path"
done

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
bin="$root/usr/bin"

# No display of any kind from here on, and nothing of the caller's settings.
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_CONFIG_DIRS="$scratch/etc/xdg"
export XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

step "--help and --version"
for program in brvimp10 brvidx10 brvsql brvdosexport; do
  "$bin/$program" --help >"$scratch/help" 2>"$scratch/err" || fail "$program --help: $(cat "$scratch/err")"
  grep -qi "usage: $program" "$scratch/help" || fail "$program --help printed: $(head -3 "$scratch/help")"
  [ -s "$scratch/err" ] && fail "$program --help wrote to standard error: $(cat "$scratch/err")"
  "$bin/$program" --version >"$scratch/version" 2>"$scratch/err" || fail "$program --version"
  grep -qx "FileVersion: 1.0.0.2" "$scratch/version" || fail "$program --version printed: $(cat "$scratch/version")"
done
grep -q -- "--dos-dir" <("$bin/brvimp10" --help) || fail "brvimp10 --help lists no batch options"
for program in brvimp10 brvidx10; do
  status=0
  "$bin/$program" --no-such-option >"$scratch/out.txt" 2>"$scratch/err" || status=$?
  [ "$status" = 2 ] || fail "$program --no-such-option: status $status"
  grep -q "unknown option '--no-such-option'" "$scratch/err" || fail "$program: $(cat "$scratch/err")"
done

step "desktop entries"
desktop-file-validate "$root"/usr/share/applications/*.desktop

step "manual pages"
for page in "$root"/usr/share/man/man1/*.1.gz; do
  warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done

step "lintian"
lintian --fail-on error,warning "$deb" | tee "$scratch/lintian" || fail "lintian reports errors or warnings"

step "brvimp10 --batch with the installation directory from the settings"
install="$scratch/site/TRIVAX/BRVN2018"
mkdir -p "$install/DATA" "$XDG_CONFIG_HOME/brvn" "$scratch/work"
printf '[installation]\ndirectory=%s\n' "$install" >"$XDG_CONFIG_HOME/brvn/settings.ini"
"$bin/brvdosexport" "$scratch/EXPORT" >/dev/null
status=0
(cd "$scratch/work" && "$bin/brvimp10" --batch --dos-dir "$scratch/EXPORT" \
  >"$scratch/import.out" 2>"$scratch/import.err") || status=$?
[ "$status" = 0 ] || { cat "$scratch/import.out" "$scratch/import.err"; fail "brvimp10 --batch: status $status"; }
[ -f "$install/DATA/BRVN-D10/COMMON/bvcom.add" ] || fail "no common dictionary below $install"
[ ! -e "$bin/brvn.ini" ] || fail "brvimp10 wrote a brvn.ini beside itself"
echo "imported: $(grep -c Ok "$scratch/import.out") lines Ok"

step "brvidx10 --batch on it, without the module's main program"
status=0
(cd "$scratch/work" && "$bin/brvidx10" --batch >"$scratch/reindex.out" 2>"$scratch/reindex.err") || status=$?
[ "$status" = 0 ] || { cat "$scratch/reindex.out" "$scratch/reindex.err"; fail "brvidx10 --batch: status $status"; }
grep -q "brvn.exe" "$scratch/reindex.err" || fail "brvidx10 did not say the main program is missing"

step "no installation directory: a clear refusal"
rm "$XDG_CONFIG_HOME/brvn/settings.ini"
status=0
(cd "$scratch/work" && "$bin/brvimp10" --batch --dos-dir "$scratch/EXPORT" >/dev/null 2>"$scratch/err") || status=$?
[ "$status" = 2 ] || fail "brvimp10 without an installation directory: status $status"
grep -q "settings.ini" "$scratch/err" || fail "the refusal does not say where to set it: $(cat "$scratch/err")"
echo "package ok"
