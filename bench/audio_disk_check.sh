#!/bin/bash
# Runs the real program on Xvfb with SDL's disk audio driver, presses OK in the start-up
# dialog, clicks past the title, and reports per quarter second of the output file the peak
# of the whole signal and of the part above 3 kHz, where the vision effect stands out from
# the music. Needs xvfb-run, xdotool, sox and python3 (scripts/setup --bench). Usage: bench/audio_disk_check.sh BUILD_DIR
set -u
BUILD=$(realpath "${1:-build}")
RAW=/tmp/sorvane-disk.$$.raw
cat > /tmp/sorvane-disk-run.$$ <<RUN
#!/bin/bash
cd "$BUILD"
mkdir -p -m 700 /tmp/sorvane-disk-rt.$$
# A session of its own, so that another running copy does not hold the single-instance lock.
XDG_RUNTIME_DIR=/tmp/sorvane-disk-rt.$$ SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$RAW ./sorvane > /dev/null 2>&1 &
PID=\$!
sleep 4
WID=\$(xdotool search --name "Infomation" | head -1)
# No window manager: the key goes to the dialog window itself.
[ -n "\$WID" ] && xdotool key --window \$WID Return 2>/dev/null
sleep 10
xdotool mousemove 512 380
for i in 1 2 3 4 5 6; do sleep 3; xdotool click 1; done
sleep 45
kill \$PID
wait \$PID 2>/dev/null
RUN
chmod +x /tmp/sorvane-disk-run.$$
timeout 200 xvfb-run -a -s "-screen 0 1024x768x24" /tmp/sorvane-disk-run.$$
rm -f /tmp/sorvane-disk-run.$$
sox -t raw -r 44100 -e floating-point -b 32 -c 2 "$RAW" -n stat 2>&1 | grep -E "Length|Maximum amp|RMS +amp"
python3 - "$RAW" <<'PY'
import array, subprocess, sys
path = sys.argv[1]
full = array.array('f'); full.frombytes(open(path, 'rb').read())
high = array.array('f')
high.frombytes(subprocess.run(['sox', '-t', 'raw', '-r', '44100', '-e', 'floating-point', '-b', '32', '-c', '2',
                               path, '-t', 'raw', '-e', 'floating-point', '-b', '32', '-', 'sinc', '3000'],
                              capture_output=True).stdout)
w = 44100 // 2  # a quarter second of stereo
for i in range(len(full) // w):
    p = max(map(abs, full[i * w:(i + 1) * w]))
    h = max(map(abs, high[i * w:(i + 1) * w])) if len(high) >= (i + 1) * w else 0.0
    if p > 0.01 and (i % 20 == 0 or h > 0.02):
        print(f"{i / 4:7.2f} s  peak {p:.3f}  above 3 kHz {h:.4f}{'  effect' if h > 0.03 else ''}")
PY
rm -rf "$RAW" /tmp/sorvane-disk-rt.$$
