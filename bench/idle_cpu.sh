#!/bin/bash
# CPU use of the program while it waits for a key, in a private tmux server
# without input (goal: under 1% of one core each):
#   1. `mrvncfg --screen-test`: the bare key wait;
#   2. the main screen after the title box, where the status window's clock
#      is redrawn every second while the key wait goes on.
# Also checks that the clock really moves during the second measurement.
set -u
export LC_ALL=C.UTF-8 # the clock is cut out of the captured line by characters
BIN=$(readlink -f "${1:?usage: idle_cpu.sh path/to/mrvncfg [seconds]}")
SECONDS_IDLE=${2:-10}
SERVER=mrvn-idle-$$
WORK=$(mktemp -d)
t() { tmux -L "$SERVER" -f /dev/null "$@"; }
cleanup() {
    t kill-server 2>/dev/null
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$SERVER"
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 2' INT TERM HUP

wait_for() {
    for _ in $(seq 100); do
        t capture-pane -p -t "$1" | grep -qF -- "$2" && return 0
        sleep 0.1
    done
    echo "no '$2' in window $1" >&2
    return 1
}

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# measure <window> <label>: CPU share of the window's process over the idle time.
measure() {
    local pid before after hz
    pid=$(t display -p -t "$1" '#{pane_pid}')
    before=$(cpu_ticks "$pid")
    sleep "$SECONDS_IDLE"
    after=$(cpu_ticks "$pid")
    hz=$(getconf CLK_TCK)
    awk -v t=$((after - before)) -v hz="$hz" -v s="$SECONDS_IDLE" -v what="$2" \
        'BEGIN { printf "%s: %.2f%% of one core over %d s (%d ticks of 1/%d s)\n", what, 100 * t / hz / s, s, t, hz }'
}

t new-session -d -s idle -x 100 -y 30 "'$BIN' --screen-test" || exit 1
t set -s escape-time 0
wait_for idle "screen test" || exit 1
measure idle "idle wait (screen test)"
t new-window -d -t idle -n main -c "$WORK" "'$BIN'" # before the first window closes
t send-keys -t idle:0 Escape
t resize-window -t idle:main -x 80 -y 25 2>/dev/null
wait_for idle:main "MRVNCFG Version 1.1" || exit 1
t send-keys -t idle:main Space
wait_for idle:main "Morvane Configuration" || exit 1
clock_shown() {
    local line
    line=$(t capture-pane -p -t idle:main | sed -n 5p)
    printf '%s' "${line:63:8}"
}
clock_before=$(clock_shown)
measure idle:main "main screen with the clock running"
clock_after=$(clock_shown)
echo "clock: $clock_before then $clock_after $(
    [ "$clock_before" != "$clock_after" ] && echo "(running)" || echo "(STOPPED)")"
t send-keys -t idle:main Escape
