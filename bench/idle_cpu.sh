#!/bin/bash
# The program waiting for a key, in a private tmux server without input
# (goals: well under 1% of one core, one wake-up a second):
#   1. `mrvncfg --screen-test`: the bare key wait, with no clock on screen;
#   2. the main screen after the title box, where the status window's clock
#      moves every second while the key wait goes on.
# CPU time is the scheduler's own count in nanoseconds (/proc/PID/schedstat),
# not the 1/100 s ticks of /proc/PID/stat, so that small values show.
# Wake-ups are the times the process went to sleep of its own accord and was
# woken again (voluntary context switches, /proc/PID/status), which is one
# per poll that timed out or saw input. Also checks that the clock moves.
set -u
export LC_ALL=C.UTF-8 # the clock is cut out of the captured line by characters
BIN=$(readlink -f "${1:?usage: idle_cpu.sh path/to/mrvncfg [seconds]}")
SECONDS_IDLE=${2:-20}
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

# Nanoseconds on the processor so far; ticks of /proc/PID/stat as a fall-back.
cpu_ns() {
    if [ -r "/proc/$1/schedstat" ]; then
        awk '{ print $1 }' "/proc/$1/schedstat"
    else
        awk -v hz="$(getconf CLK_TCK)" '{ printf "%.0f\n", ($14 + $15) * 1e9 / hz }' "/proc/$1/stat"
    fi
}
sleeps() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$1/status"; }
now_ns() { date +%s%N; }

# measure <window> <label>: CPU share and wake-ups of the window's process.
measure() {
    local pid cpu0 cpu1 sw0 sw1 t0 t1
    pid=$(t display -p -t "$1" '#{pane_pid}')
    cpu0=$(cpu_ns "$pid")
    sw0=$(sleeps "$pid")
    t0=$(now_ns)
    sleep "$SECONDS_IDLE"
    cpu1=$(cpu_ns "$pid")
    sw1=$(sleeps "$pid")
    t1=$(now_ns)
    awk -v cpu=$((cpu1 - cpu0)) -v sw=$((sw1 - sw0)) -v ns=$((t1 - t0)) -v what="$2" 'BEGIN {
        s = ns / 1e9
        printf "%s: %.3f ms of CPU over %.1f s = %.4f%% of one core; %.2f wake-ups per second\n",
            what, cpu / 1e6, s, 100 * cpu / ns, sw / s
    }'
}

[ -r /proc/self/schedstat ] || echo "note: no /proc/PID/schedstat here; CPU from 1/$(getconf CLK_TCK) s ticks"
t new-session -d -s idle -x 100 -y 30 "'$BIN' --screen-test" || exit 1
t set -s escape-time 0
wait_for idle "screen test" || exit 1
sleep 1 # start-up done
measure idle "idle wait (screen test)"
t new-window -d -t idle -n main -c "$WORK" "'$BIN'" # before the first window closes
t send-keys -t idle:0 Escape
t resize-window -t idle:main -x 80 -y 25 2>/dev/null
wait_for idle:main "MRVNCFG Version 1.1" || exit 1
t send-keys -t idle:main Space
wait_for idle:main "Morvane Configuration" || exit 1
sleep 1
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
