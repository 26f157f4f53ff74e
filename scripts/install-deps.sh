#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tools need
# (help2man makes the manual pages; dpkg-dev, appstream, desktop-file-utils,
# man-db, binutils and lintian build and check the Debian package; influxdb
# is the real server the push tests write to; python3-sgp4 ships the orbit
# model's published verification cases and python3-skyfield is the reference
# the pass tests compare with: neither is linked or shipped; direwolf is the
# modem the decoder runs on audio, sox reads recordings for it, multimon-ng is
# the other decoder the bench compares with).
# Only what is missing is installed, so a second run costs a dpkg query.
set -euo pipefail

packages=(
  build-essential cmake make pkg-config lld
  libgtest-dev libgmock-dev googletest
  qt6-base-dev qt6-svg-dev libgl1-mesa-dev libqcustomplot-dev libqcustomplot2.1-qt6
  xvfb xauth
  help2man man-db dpkg-dev appstream desktop-file-utils binutils lintian
  libcurl4-openssl-dev
  libsqlite3-dev
  libxxhash-dev
  nlohmann-json3-dev
  influxdb
  python3-sgp4 python3-skyfield
  direwolf sox libsox-fmt-base multimon-ng
)
# The fuzzer and the sanitizer build use clang's runtime.
if [ "${WITH_FUZZ:-0}" = 1 ]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=
[ "$(id -u)" -ne 0 ] && SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
