#!/usr/bin/env bash
# Audio against the tools themselves: a 10-minute 48 kHz recording decoded by
# zevorin-kvt-decode --audio (Dire Wolf run by it) and by Dire Wolf's own
# file decoder atest, as a time ratio (goal: at most 1.2); then, with white
# noise mixed in at several levels, the frames found by ours, by atest and by
# multimon-ng, at 1200 and 9600 baud (goal: ours equal to atest's).
#   bench/audio_bench.sh DECODER WORK_FOLDER
set -euo pipefail
decoder=$1
work=$2/audio-bench
mkdir -p "$work"
rate=48000

# A recording of `count` telemetry frames, as gen_packets spaces them.
make_recording() {  # baud count out.wav
  local baud=$1 count=$2 out=$3 frames="$work/frames-$1.txt"
  [ -f "$out" ] && return
  : > "$frames"
  for i in $(seq 1 "$count"); do
    printf 'ZVORIN>RADIRO:' >> "$frames"
    for b in $(seq 1 18); do printf '<0x%02x>' $(( (i * 37 + b * 11) % 256 )) >> "$frames"; done
    printf '\n' >> "$frames"
  done
  gen_packets -B "$baud" -r "$rate" -o "$out" "$frames" > /dev/null 2>&1
}

ours_frames() {  # file baud
  rm -f "$work/ours.kss" "$work/ours.tlm" "$work/ours.csv"
  "$decoder" --no-reports --audio "$1" --baud "$2" --start 2024-01-01T00:00:00 --record "$work/ours.kss" 2>&1 \
    | sed -n 's/.*stopped: \([0-9]*\) frames received.*/\1/p'
}
atest_frames() { atest -B "$2" "$1" 2>&1 | sed -n 's/^\([0-9]*\) packets decoded in.*/\1/p'; }
multimon_frames() {  # file baud
  local mode=AFSK1200
  [ "$2" = 9600 ] && mode=FSK9600
  sox "$1" -t raw -e signed-integer -b 16 -c 1 -r 22050 - 2>/dev/null \
    | multimon-ng -q -t raw -a "$mode" - 2>/dev/null | grep -c "^$mode:" || true
}

# The speed: ten minutes of 1200-baud frames, 24 at a time with a second of silence after them.
long="$work/long-10min.wav"
if [ ! -f "$long" ]; then
  make_recording 1200 24 "$work/block.wav"
  sox "$work/block.wav" "$work/block-padded.wav" pad 0 1
  repeats=$(awk -v b="$(soxi -D "$work/block-padded.wav")" 'BEGIN { print int(600 / b) + 1 }')
  sox "$work/block-padded.wav" -b 16 "$long" repeat $((repeats - 1)) trim 0 600
fi
# The machine's own drift moves single runs by a tenth either way: five
# pairs, ours and atest in turn, and the median of their ratios.
echo "Audio: $(soxi -D "$long") s at $(soxi -r "$long") Hz, ours against atest (median of 5 paired runs; goal: at most 1.2):"
ratios=()
for pair in 1 2 3 4 5; do
  start=$(date +%s.%N); ours=$(ours_frames "$long" 1200); mid=$(date +%s.%N)
  theirs=$(atest_frames "$long" 1200); end=$(date +%s.%N)
  ratio=$(awk -v a="$start" -v b="$mid" -v c="$end" 'BEGIN { printf "%.3f", (b - a) / (c - b) }')
  ratios+=("$ratio")
  awk -v a="$start" -v b="$mid" -v c="$end" -v o="$ours" -v t="$theirs" -v r="$ratio" \
    'BEGIN { printf "  ours %.2f s (%d frames), atest %.2f s (%d frames): ratio %.2f\n", b - a, o, c - b, t, r }'
done
printf '%s\n' "${ratios[@]}" | sort -n | sed -n 3p | awk '{ printf "  median ratio %.2f\n", $1 }'

echo "Audio in white noise: frames found (noise amplitude against the signal's; ours / atest / multimon-ng):"
# Where each modem begins to miss frames, and where it finds none.
declare -A levels=([1200]="0 0.3 0.35 0.4 0.45 0.5 0.6" [9600]="0 0.1 0.15 0.2 0.25 0.3 0.4")
for baud in 1200 9600; do
  clean="$work/clean-$baud.wav"
  make_recording "$baud" 100 "$clean"
  length=$(soxi -D "$clean")
  printf '  %5s baud:' "$baud"
  for level in ${levels[$baud]}; do
    noisy="$work/noisy-$baud-$level.wav"
    sox -m -v 1 "$clean" -v "$level" "|sox -n -r $rate -c 1 -b 16 -p synth $length whitenoise" -b 16 "$noisy" 2>/dev/null
    printf '  %s: %s/%s/%s' "$level" "$(ours_frames "$noisy" "$baud")" "$(atest_frames "$noisy" "$baud")" \
      "$(multimon_frames "$noisy" "$baud")"
  done
  echo " (of 100)"
done
