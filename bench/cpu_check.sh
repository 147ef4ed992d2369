#!/bin/bash
# Runs the real program on Xvfb with SDL's dummy audio driver, presses OK in the start-up
# dialog, clicks past the title, then over 60 s of the running scene reports its
# processor time (all threads, the main thread, the rest) beside the floor programs in
# the same run: a Qt loop presenting a fixed 300x300 frame every refresh, and the same
# loop presenting nothing. Needs Xvfb, xdotool and imagemagick's import (scripts/setup --bench).
# SORVANE_REFRESH_HZ, when set, is the refresh rate the game and the floor programs are told
# (Xvfb's own is fixed); bench/cpu_rates.sh runs this at several.
# Usage: bench/cpu_check.sh BUILD_DIR DISPLAY_NUMBER [SECONDS]
set -u
SECONDS_MEASURED=${3:-60}
. "$(dirname "$0")/xvfb.sh"
StartDisplay cpu "${2:-31}" "${1:-build}"
XDG_RUNTIME_DIR=$WORK SDL_AUDIODRIVER=dummy ./sorvane > "$WORK/game.log" 2>&1 &
GAME=$!
sleep 4
PressOk
sleep 10
xdotool mousemove 512 380
for i in 1 2 3 4 5 6; do sleep 3; xdotool click 1; done
./present_floor > /dev/null 2>&1 &
FLOOR=$!
./present_floor --nothing > /dev/null 2>&1 &
IDLE=$!
sleep 3

ticks() { awk '{print $14 + $15}' "$1" 2>/dev/null || echo 0; }
others() {
    local sum=0
    for t in /proc/$GAME/task/*; do
        [ "$(basename "$t")" = "$GAME" ] && continue
        sum=$((sum + $(ticks "$t/stat")))
    done
    echo $sum
}
# Each thread's ticks as "name ticks" lines.
threads() {
    for t in /proc/$GAME/task/*; do
        [ "$(basename "$t")" = "$GAME" ] && continue
        echo "$(cat "$t/comm" | tr ' ' _) $(ticks "$t/stat")"
    done
}
g0=$(ticks /proc/$GAME/stat); m0=$(ticks /proc/$GAME/task/$GAME/stat); o0=$(others)
f0=$(ticks /proc/$FLOOR/stat); i0=$(ticks /proc/$IDLE/stat)
threads > "$WORK/threads0"
sleep "$SECONDS_MEASURED"
if ! kill -0 $GAME 2>/dev/null; then
    wait $GAME
    echo "the game ended during the measurement (exit status $?): no figures; its output: $WORK/game.log"
    kill $FLOOR $IDLE 2>/dev/null
    wait $FLOOR $IDLE 2>/dev/null
    StopDisplay
    exit 1
fi
g1=$(ticks /proc/$GAME/stat); m1=$(ticks /proc/$GAME/task/$GAME/stat); o1=$(others)
f1=$(ticks /proc/$FLOOR/stat); i1=$(ticks /proc/$IDLE/stat)
threads > "$WORK/threads1"
import -display "$DISPLAY" -window root "$WORK/screen.png" 2>/dev/null
HZ=$(getconf CLK_TCK)
pct() { awk -v t="$1" -v hz="$HZ" -v s="$SECONDS_MEASURED" 'BEGIN { printf "%.2f %%", 100 * t / hz / s }'; }
echo "over $SECONDS_MEASURED s of one core, refresh ${SORVANE_REFRESH_HZ:-of the display}${SORVANE_REFRESH_HZ:+ Hz}:"
echo "  game, all threads          $(pct $((g1 - g0)))"
echo "  game, main thread          $(pct $((m1 - m0)))"
echo "  game, other threads        $(pct $((o1 - o0)))  (threads alive at the end: $(ls /proc/$GAME/task | wc -l))"
paste -d ' ' "$WORK/threads0" "$WORK/threads1" | while read -r name a _ b; do
    printf "    %-24s %s\n" "$name" "$(pct $((b - a)))"
done
echo "  floor, presenting 300x300  $(pct $((f1 - f0)))"
echo "  floor, presenting nothing  $(pct $((i1 - i0)))"
echo "  screen at the end: $WORK/screen.png"
kill $FLOOR $IDLE 2>/dev/null
wait $FLOOR $IDLE 2>/dev/null
EndGame $GAME
StopDisplay
