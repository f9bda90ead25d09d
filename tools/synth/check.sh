#!/usr/bin/env bash
# Checks the made clips: mono, 22050 or 44100 Hz, length within bounds, audible, not clipped.
# Usage: tools/synth/check.sh [SOUNDS_DIR]   Prints one line per clip; exits 1 on any failure.
set -euo pipefail
dir=${1:-$(dirname "$0")/../../assets/sounds}
fail=0
for f in "$dir"/se/* "$dir"/bgm/*; do
  rate=$(soxi -r "$f"); channels=$(soxi -c "$f"); seconds=$(soxi -D "$f")
  stats=$(sox "$f" -n stats 2>&1)
  peak=$(awk '/^Pk lev dB/ {print $4}' <<<"$stats")
  rms=$(awk '/^RMS lev dB/ {print $4}' <<<"$stats")
  problems=()
  [[ $channels == 1 ]] || problems+=("not mono")
  [[ $rate == 22050 || $rate == 44100 ]] || problems+=("rate $rate")
  awk -v s="$seconds" 'BEGIN {exit !(s >= 0.03 && s <= 20)}' || problems+=("length ${seconds}s")
  awk -v p="$peak" 'BEGIN {exit !(p < -0.5)}' || problems+=("clipped (peak ${peak} dB)")
  awk -v r="$rms" 'BEGIN {exit !(r > -40)}' || problems+=("too quiet (RMS ${rms} dB)")
  status=ok
  if ((${#problems[@]})); then status="FAIL: ${problems[*]}"; fail=1; fi
  printf '%-28s %5s Hz %d ch %6.2f s  peak %6s dB  RMS %6s dB  %s\n' \
    "${f#"$dir"/}" "$rate" "$channels" "$seconds" "$peak" "$rms" "$status"
done
exit $fail
