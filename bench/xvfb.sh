# Shared by the scripts that run the real program: a private Xvfb display, a session folder of
# its own (so that another running copy does not hold the single-instance lock), the dialog's
# OK, and the end of the game. Sourced, not run.

# StartDisplay NAME DISPLAY_NUMBER BUILD_DIR: makes $WORK, starts Xvfb ($XVFB) on the display,
# exports DISPLAY and XDG_CACHE_HOME and enters the build folder.
StartDisplay() {
    local build
    build=$(realpath "$3")
    WORK=$(mktemp -d "/tmp/sorvane-$1.XXXXXX")
    chmod 700 "$WORK"
    Xvfb ":$2" -screen 0 1024x768x24 -nolisten tcp > "$WORK/xvfb.log" 2>&1 &
    XVFB=$!
    sleep 2
    kill -0 $XVFB 2>/dev/null || { echo "$1: display :$2 is taken"; exit 1; }
    export DISPLAY=":$2"
    # The music's levels are kept in a cache folder of the build's own, not the user's: the
    # first run measures the pieces, later ones read them. XDG_CACHE_HOME, when set, wins.
    export XDG_CACHE_HOME="${XDG_CACHE_HOME:-$build/bench-cache}"
    cd "$build" || exit 1
}

StopDisplay() {
    kill $XVFB
    wait $XVFB 2>/dev/null
}

# Presses OK in the start-up dialog. No window manager: the key goes to the dialog window
# itself, and must not stay down, or the server would repeat it 25 times a second.
PressOk() {
    local wid
    wid=$(xdotool search --name "Infomation" | head -1)
    [ -n "$wid" ] && xdotool key --window "$wid" Return 2>/dev/null
    xdotool keyup Return 2>/dev/null
}

# EndGame PID: a game held in a modal box (the completion box) does not end on SIGTERM, so
# it is killed after five seconds.
EndGame() {
    kill "$1" 2>/dev/null
    for i in 1 2 3 4 5; do kill -0 "$1" 2>/dev/null || break; sleep 1; done
    kill -KILL "$1" 2>/dev/null
    wait "$1" 2>/dev/null
}
