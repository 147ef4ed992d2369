#!/bin/bash
# Times the real program from its start to its start-up dialog on screen under Xvfb, RUNS
# times (each with a fresh single-instance lock), and prints each run's figures and the
# worst: when the dialog was mapped, first painted, and last changed (the dialog on screen),
# and how often its pixels were read (the detector's resolution). The dialog includes
# the game's own 2 s processor-clock measurement.
# Usage: bench/start_check.sh BUILD_DIR DISPLAY_NUMBER [RUNS]
set -u
BUILD=$(realpath "${1:-build}")
DISP=":${2:-31}"
RUNS=${3:-5}
WORK=$(mktemp -d /tmp/sorvane-start.XXXXXX)
chmod 700 "$WORK"
Xvfb "$DISP" -screen 0 1024x768x24 -nolisten tcp > "$WORK/xvfb.log" 2>&1 &
XVFB=$!
sleep 2
kill -0 $XVFB 2>/dev/null || { echo "start_check: display $DISP is taken"; exit 1; }
export DISPLAY=$DISP
cd "$BUILD"
for i in $(seq "$RUNS"); do
    mkdir -m 700 "$WORK/run$i"
    XDG_RUNTIME_DIR=$WORK/run$i SDL_AUDIODRIVER=dummy ./dialog_clock ./sorvane 2> "$WORK/run$i.log" \
        | tee -a "$WORK/runs"
done
awk '{ for (i = 1; i < NF; i += 3) if ($(i + 1) > worst[i]) { worst[i] = $(i + 1); name[i] = $i } }
     END { printf "worst:"; for (i = 1; i <= 13; i += 3) printf " %s %.1f ms", name[i], worst[i]; print "" }' "$WORK/runs"
kill $XVFB
wait $XVFB 2>/dev/null
