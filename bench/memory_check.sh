#!/bin/bash
# Runs the real program on Xvfb with SDL's dummy audio driver, presses OK in the start-up
# dialog, clicks past the title, and samples its resident memory once a second for SECONDS:
# prints the peak VmRSS and the final VmHWM, a line every minute, and at the peak's sample
# the largest mappings by resident size (from smaps). Needs Xvfb and xdotool (scripts/setup --bench).
# Usage: bench/memory_check.sh BUILD_DIR DISPLAY_NUMBER [SECONDS]
set -u
SECONDS_MEASURED=${3:-600}
. "$(dirname "$0")/xvfb.sh"
StartDisplay memory "${2:-31}" "${1:-build}"
XDG_RUNTIME_DIR=$WORK SDL_AUDIODRIVER=dummy ./sorvane > "$WORK/game.log" 2>&1 &
GAME=$!
kb() { awk -v k="$1:" '$1 == k { print $2 }' /proc/$GAME/status 2>/dev/null; }
# Resident kB of each mapping, largest first, summed by name.
mappings() {
    awk '/^[0-9a-f]+-[0-9a-f]+ / { name = (NF >= 6 ? $6 : "[anon]") } /^Rss:/ { rss[name] += $2 }
         END { for (n in rss) if (rss[n] >= 256) printf "    %8d kB  %s\n", rss[n], n }' /proc/$GAME/smaps | sort -rn | head -14
}
peak=0
ended=""
sample() {
    local rss
    rss=$(kb VmRSS)
    if [ -z "$rss" ]; then
        # Said once: a run whose game went early measured less than it claims.
        [ -z "$ended" ] && { ended=$1; wait $GAME; echo "  the game ended at $1 s (exit status $?)"; }
        return
    fi
    if [ "$rss" -gt "$peak" ]; then
        peak=$rss
        mappings > "$WORK/peak-mappings"
        echo "$1" > "$WORK/peak-at"
    fi
}
for i in $(seq 4); do sleep 1; sample $i; done
PressOk
for i in $(seq 5 14); do sleep 1; sample $i; done
xdotool mousemove 512 380
for i in $(seq 15 32); do
    sleep 1
    sample $i
    [ $((i % 3)) -eq 0 ] && xdotool click 1
done
for i in $(seq 33 "$SECONDS_MEASURED"); do
    sleep 1
    sample "$i"
    [ $((i % 60)) -eq 0 ] && echo "  at $i s: VmRSS $(kb VmRSS) kB, VmHWM $(kb VmHWM) kB"
done
echo "over $SECONDS_MEASURED s: peak VmRSS $peak kB (at $(cat "$WORK/peak-at") s), VmHWM $(kb VmHWM) kB"
echo "  largest mappings at the peak (resident):"
cat "$WORK/peak-mappings"
EndGame $GAME
StopDisplay
