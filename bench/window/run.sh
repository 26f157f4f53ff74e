#!/usr/bin/env bash
# The window benchmark: a log of 1,000,000 telemetry frames (FRAMES=10000000
# for ten million) loaded into the window (offscreen) and by the command-line
# decoder in the same run, both writing the reports, the chart of all its
# records filled and redrawn, the window's memory per record, and then the window receiving 1,000 telemetry frames a second from
# a modem of the benchmark's own for ten seconds, with how late its event
# loop runs meanwhile (`kvt-window-bench --live` measures that alone).
# The log is made once and kept.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build-bench-window}
JOBS=${JOBS:-2}

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVT_BUILD_BENCH=ON -DKVT_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target kvt-window-bench zevorin-kvt-decode kvt-make-log
FRAMES=${FRAMES:-1000000}
LOG="$BUILD/log-$FRAMES.kss"
[ -f "$LOG" ] || "$BUILD/kvt-make-log" --frames "$FRAMES" --others 0 --seed 8 "$LOG"
QT_QPA_PLATFORM=offscreen "$BUILD/kvt-window-bench" "$LOG" "$BUILD/zevorin-kvt-decode"
