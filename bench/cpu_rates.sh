#!/bin/bash
# Runs bench/cpu_check.sh with the game and the floor programs told each refresh rate in turn
# (60, 75, 120 and 144 Hz, or those given), then prints one line per rate: the game's
# processor time (all threads, main thread) beside the floor presenting 300x300 and nothing.
# Usage: bench/cpu_rates.sh BUILD_DIR DISPLAY_NUMBER [SECONDS] [RATE...]
set -u
BUILD=${1:-build}
DISPLAY_NUMBER=${2:-31}
SECONDS_EACH=${3:-30}
shift $(($# < 3 ? $# : 3))
RATES=("$@")
[ ${#RATES[@]} -gt 0 ] || RATES=(60 75 120 144)
HERE=$(dirname "$(realpath "$0")")
OUT=$(mktemp -d /tmp/sorvane-rates.XXXXXX)
for hz in "${RATES[@]}"; do
    SORVANE_REFRESH_HZ=$hz "$HERE/cpu_check.sh" "$BUILD" "$DISPLAY_NUMBER" "$SECONDS_EACH" > "$OUT/$hz.txt" 2>&1
done
field() { grep -m1 "$2" "$1" | grep -oE -- '-?[0-9.]+ %' | head -1; }
echo "processor time over $SECONDS_EACH s at each rate, % of one core (details in $OUT):"
printf "  %6s  %10s  %10s  %12s  %12s\n" rate game main floor-300 floor-none
for hz in "${RATES[@]}"; do
    f=$OUT/$hz.txt
    if grep -q "ended during" "$f"; then
        echo "  $hz Hz: $(grep "ended during" "$f")"
        continue
    fi
    printf "  %4s Hz  %10s  %10s  %12s  %12s\n" "$hz" "$(field "$f" 'all threads')" "$(field "$f" 'main thread')" \
        "$(field "$f" 'presenting 300')" "$(field "$f" 'presenting nothing')"
done
