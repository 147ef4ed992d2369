#!/bin/bash
# Times the real program from its start to its start-up dialog on screen under Xvfb, RUNS
# times (each with a fresh single-instance lock), and prints each run's figures and the
# worst: when the dialog was mapped, first painted, and last changed (the dialog on screen),
# and how often its pixels were read (the detector's resolution). The dialog includes
# the game's own 2 s processor-clock measurement.
# Usage: bench/start_check.sh BUILD_DIR DISPLAY_NUMBER [RUNS]
set -u
RUNS=${3:-5}
. "$(dirname "$0")/xvfb.sh"
StartDisplay start "${2:-31}" "${1:-build}"
for i in $(seq "$RUNS"); do
    mkdir -m 700 "$WORK/run$i"
    XDG_RUNTIME_DIR=$WORK/run$i SDL_AUDIODRIVER=dummy ./dialog_clock ./sorvane 2> "$WORK/run$i.log" \
        | tee -a "$WORK/runs"
done
awk '{ for (i = 1; i < NF; i += 3) if ($(i + 1) > worst[i]) { worst[i] = $(i + 1); name[i] = $i } }
     END { printf "worst:"; for (i = 1; i <= 13; i += 3) printf " %s %.1f ms", name[i], worst[i]; print "" }' "$WORK/runs"
StopDisplay
