#!/usr/bin/env bash
# The Debian package, made by CPack from this build folder and unpacked as dpkg
# would install it: its control fields, every file in place and nothing
# outside the folders it owns, valid desktop and AppStream files, both
# installed programs writing the committed sample reports byte for byte, and
# both manual pages rendering without a warning.
#
# Usage: package_test.sh CPACK BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail

cpack=$1 build=$2 source=$3 version=$4

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# --- the package -------------------------------------------------------------
if ! (cd "$build" && "$cpack" -G DEB -B "$scratch/out") > "$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  echo "FAIL: cpack" >&2
  exit 1
fi
debs=("$scratch"/out/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "FAIL: expected one .deb in $scratch/out, found: ${debs[*]}" >&2
  exit 1
fi
deb=${debs[0]}
expected_name=zevorin-kvt_${version}_$(dpkg --print-architecture).deb
[ "$(basename "$deb")" = "$expected_name" ] || fail "package file $(basename "$deb"), expected $expected_name"

# --- control fields ------------------------------------------------------------
while read -r name value; do
  actual=$(dpkg-deb --field "$deb" "$name")
  [ "$actual" = "$value" ] || fail "$name is '$actual', expected '$value'"
done <<FIELDS
Package zevorin-kvt
Version $version
Section hamradio
FIELDS
# Depends comes from dpkg-shlibdeps: the runtime packages of the libraries linked.
depends=$(dpkg-deb --field "$deb" Depends)
for package in libc6 'libstdc\+\+6' libqt6core6 libqt6widgets6 'libqcustomplot[^ ,]*-qt6'; do
  grep -qE "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done

# --- files -----------------------------------------------------------------------
dpkg -x "$deb" "$root"
expected_files=(
  usr/bin/zevorin-kvt
  usr/bin/zevorin-kvt-decode
  usr/bin/zevorin-kvt-archive
  usr/share/doc/zevorin-kvt/examples/limits.ini
  usr/share/applications/org.zevorin.kvt.desktop
  usr/share/metainfo/org.zevorin.kvt.metainfo.xml
  usr/share/mime/packages/zevorin-kvt.xml
  usr/bin/kvt-replay
  usr/share/man/man1/zevorin-kvt.1.gz
  usr/share/man/man1/zevorin-kvt-decode.1.gz
  usr/share/man/man1/kvt-replay.1.gz
  usr/share/doc/zevorin-kvt/copyright
  usr/share/doc/zevorin-kvt/changelog.gz
  usr/share/man/man1/zevorin-kvt-archive.1.gz
  usr/lib/systemd/user/zevorin-kvt-passes.service
  usr/share/doc/zevorin-kvt/examples/passes.conf
)
# Every icon of the source tree, in every size.
while IFS= read -r icon; do
  expected_files+=("usr/share/icons/${icon#"$source"/data/icons/}")
done < <(find "$source/data/icons/hicolor" -type f \( -name '*.png' -o -name '*.svg' \))
for file in "${expected_files[@]}"; do
  [ -f "$root/$file" ] || fail "missing $file"
done
for program in zevorin-kvt zevorin-kvt-decode kvt-replay zevorin-kvt-archive; do
  [ -x "$root/usr/bin/$program" ] || fail "usr/bin/$program is not executable"
done
# Generated caches (mime.cache, icon-theme.cache ...) belong to the system, not to us.
while IFS= read -r file; do
  fail "unexpected file in the package: $file"
done < <(cd "$root" && find . -type f | sed 's|^\./||' \
           | grep -vE '^usr/(bin/|lib/systemd/user/|share/(applications|doc/zevorin-kvt|icons/hicolor|man/man1|metainfo|mime/packages)/)')
# The user service starts the installed decoder.
grep -q '^ExecStart=/usr/bin/zevorin-kvt-decode --live ${MODEM} --during-passes' \
  "$root/usr/lib/systemd/user/zevorin-kvt-passes.service" || fail "the user service does not start /usr/bin/zevorin-kvt-decode"

desktop-file-validate "$root/usr/share/applications/org.zevorin.kvt.desktop" \
  || fail "desktop-file-validate"
# validate-tree also checks that the metainfo's desktop id names a file of the package.
appstreamcli validate-tree --no-net "$root" > "$scratch/appstream.log" 2>&1 \
  || { cat "$scratch/appstream.log" >&2; fail "appstreamcli validate-tree"; }

# --- the installed programs on the sample --------------------------------------
# Decimal mark "." and no varkvt.ini, as the committed reports were written.
run_program() {  # FOLDER PROGRAM ARGUMENTS...
  local folder=$scratch/$1
  shift
  mkdir "$folder"
  cp "$source/samples/pass.kss" "$folder/"
  local status=0
  (cd "$folder" && LC_ALL=C QT_QPA_PLATFORM=offscreen "$root/usr/bin/$1" "${@:2}" pass.kss) \
    > "$folder.log" 2>&1 || status=$?
  [ "$status" -eq 0 ] || { cat "$folder.log" >&2; fail "$1 exited with status $status"; }
  for report in pass.tlm pass.csv; do
    cmp "$source/samples/$report" "$folder/$report" || fail "$1 wrote a different $report"
  done
}
run_program decode zevorin-kvt-decode
run_program window zevorin-kvt --quit-after-load

# --- manual pages ------------------------------------------------------------------
for page in zevorin-kvt zevorin-kvt-decode kvt-replay zevorin-kvt-archive; do
  file=$root/usr/share/man/man1/$page.1.gz
  if ! text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2> "$scratch/man.err"); then
    fail "man -l $page exited with an error"
  fi
  [ -s "$scratch/man.err" ] && { cat "$scratch/man.err" >&2; fail "man -l $page printed warnings"; }
  grep -qE "^ +$page - " <<<"$text" || fail "$page(1) has no NAME line for $page"
  for section in SYNOPSIS DESCRIPTION FILES 'EXIT STATUS' EXAMPLES 'SEE ALSO'; do
    grep -qx "$section" <<<"$text" || fail "$page(1) has no $section section"
  done
  # help2man ran the program from the build folder: that path must not show.
  grep -qF "$build" <<<"$text" && fail "$page(1) names the build folder"
done

# --- what Debian asks of a package ---------------------------------------------------
doc=$root/usr/share/doc/zevorin-kvt
head -n 1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  || fail "the copyright file is not machine-readable (DEP-5)"
grep -q '^License: GPL-3+' "$doc/copyright" || fail "the copyright file names no GPL-3+"
grep -q 'QCustomPlot' "$doc/copyright" || fail "the copyright file does not name QCustomPlot"
changelog_version=$(zcat "$doc/changelog.gz" | sed -n '1s/^zevorin-kvt (\([^)]*\)).*/\1/p')
[ "$changelog_version" = "$version" ] || fail "the changelog's newest entry is '$changelog_version', the package $version"
# Each tool's whole output is read first: with pipefail, "tool | grep -q" fails
# at random when grep stops reading early and the tool dies of SIGPIPE.
for program in zevorin-kvt zevorin-kvt-decode kvt-replay zevorin-kvt-archive; do
  binary=$root/usr/bin/$program
  sections=$(readelf -S "$binary") header=$(readelf -h "$binary") dynamic=$(readelf -d "$binary")
  segments=$(readelf -l "$binary") symbols=$(nm -D "$binary")
  grep -q '\.debug_info' <<<"$sections" && fail "usr/bin/$program is not stripped"
  grep -q 'DYN' <<<"$header" || fail "usr/bin/$program is no position-independent executable"
  grep -qE 'BIND_NOW|FLAGS.*NOW' <<<"$dynamic" || fail "usr/bin/$program is not linked with -z now"
  grep -q 'GNU_RELRO' <<<"$segments" || fail "usr/bin/$program is not linked with -z relro"
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "usr/bin/$program has no stack protector"
  grep -qE '__[a-z_]+_chk@' <<<"$symbols" || fail "usr/bin/$program is not fortified"
done

# lintian, as Debian's archive runs it: no error, no warning.
lintian --tag-display-limit 0 "$deb" > "$scratch/lintian.log" 2>&1 || true
if grep -qE '^[EW]: ' "$scratch/lintian.log"; then
  cat "$scratch/lintian.log" >&2
  fail "lintian reports errors or warnings"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package $(basename "$deb"): all checks passed"
