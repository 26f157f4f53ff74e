#!/usr/bin/env bash
# The mission window's benchmark: an archive of 10,000,000 records (RECORDS
# for another size; made once and kept), the window opened on it with three
# channels over the whole mission (offscreen, 1920 x 1080): its memory over
# an empty archive, and a zoom or pan step against the main chart redrawing
# 2,000 points; then the same steps with both windows at the size they open
# at. `kvt-mission-bench --profile STEPS ARCHIVE [PAN-DAYS]` makes only steps,
# for a profiler.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build-bench-window}
JOBS=${JOBS:-2}

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVT_BUILD_BENCH=ON -DKVT_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target kvt-mission-bench kvt-make-archive
RECORDS=${RECORDS:-10000000}
ARCHIVE="$BUILD/archive-$RECORDS.sqlite"
[ -f "$ARCHIVE" ] || "$BUILD/kvt-make-archive" --records "$RECORDS" "$ARCHIVE"
# A screen of 1920 x 1080, where the mission window opens at its own size.
QT_QPA_PLATFORM="offscreen:configfile=bench/window/screen-1920x1080.json" "$BUILD/kvt-mission-bench" "$ARCHIVE"
