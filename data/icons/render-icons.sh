#!/usr/bin/env bash
# Renders the PNG icons from the hand-drawn SVG. Run it after changing the
# SVG and commit the PNGs; the build itself only copies them.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
svg="$here/hicolor/scalable/apps/zevorin-kvt.svg"

for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "$here/hicolor/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" "$svg" -o "$here/hicolor/${size}x${size}/apps/zevorin-kvt.png"
done

# The window's icon and the Info window's picture (shown 100 px wide at
# 96 DPI, drawn at twice that for sharp screens).
rsvg-convert -w 256 -h 256 "$svg" -o "$root/ui/images/zevorin-kvt.png"
rsvg-convert -w 200 -h 200 "$svg" -o "$root/ui/images/info-satellite.png"
