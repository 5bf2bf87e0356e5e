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
#
# The anchor, measured over the same seconds in the same tmux server: a
# minimal C program compiled here that waits on its terminal in raw mode
# with poll() and a one-second time-out; beside the main screen it also
# writes the time at the clock's place each second. What the program takes
# beyond it is its own: the key wait's checks, the clock's frame.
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

# measure <window> <anchor window> <label>: CPU share and wake-ups of the
# window's process and of the anchor's over the same seconds; goals: under
# 1% of one core, at most 1.2 wake-ups a second (a poll that saw a byte of
# tmux's own counts too).
measure() {
    local pid apid cpu0 cpu1 acpu0 acpu1 sw0 sw1 asw0 asw1 t0 t1
    pid=$(t display -p -t "$1" '#{pane_pid}')
    apid=$(t display -p -t "$2" '#{pane_pid}')
    cpu0=$(cpu_ns "$pid")
    acpu0=$(cpu_ns "$apid")
    sw0=$(sleeps "$pid")
    asw0=$(sleeps "$apid")
    t0=$(now_ns)
    sleep "$SECONDS_IDLE"
    cpu1=$(cpu_ns "$pid")
    acpu1=$(cpu_ns "$apid")
    sw1=$(sleeps "$pid")
    asw1=$(sleeps "$apid")
    t1=$(now_ns)
    awk -v cpu=$((cpu1 - cpu0)) -v sw=$((sw1 - sw0)) -v acpu=$((acpu1 - acpu0)) \
        -v asw=$((asw1 - asw0)) -v ns=$((t1 - t0)) -v what="$3" 'BEGIN {
        s = ns / 1e9
        met = (100 * cpu / ns < 1 && sw / s <= 1.2) ? "met" : "MISSED"
        printf "%s: %.3f ms of CPU over %.1f s = %.4f%% of one core; %.2f wake-ups per second: %s\n",
            what, cpu / 1e6, s, 100 * cpu / ns, sw / s, met
        printf "  anchor: %.3f ms = %.4f%% of one core; %.2f wake-ups per second; the program %.2fx its CPU\n",
            acpu / 1e6, 100 * acpu / ns, asw / s, (acpu > 0 ? cpu / acpu : 0)
    }'
}

# The anchor program, built into the work directory.
build_anchor() {
    cc -O2 -x c -o "$WORK/anchor" - <<'EOF'
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

/* Waits on its terminal in raw mode, one second at a time; with an
   argument, writes the time at row 5, column 64 after each wait. */
int main(int argc, char **argv)
{
    int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    struct termios mode;
    if (tty < 0 || tcgetattr(tty, &mode) != 0)
        return 1;
    cfmakeraw(&mode);
    tcsetattr(tty, TCSADRAIN, &mode);
    if (write(tty, "anchor", 6) != 6)
        return 1;
    for (;;) {
        struct pollfd p = {tty, POLLIN, 0};
        char keys[64], now[32];
        if (poll(&p, 1, 1000) > 0 && read(tty, keys, sizeof keys) <= 0)
            return 0;
        if (argc > 1) {
            time_t t = time(0);
            size_t n = strftime(now, sizeof now, "\033[5;64H%H:%M:%S", localtime(&t));
            if (write(tty, now, n) != (ssize_t)n)
                return 1;
        }
    }
}
EOF
}

[ -r /proc/self/schedstat ] || echo "note: no /proc/PID/schedstat here; CPU from 1/$(getconf CLK_TCK) s ticks"
build_anchor || { echo "no C compiler for the anchor" >&2; exit 1; }
t new-session -d -s idle -x 100 -y 30 "'$BIN' --screen-test" || exit 1
t set -s escape-time 0
t new-window -d -t idle -n anchor "'$WORK/anchor'"
t new-window -d -t idle -n clock "'$WORK/anchor' clock"
wait_for idle:0 "screen test" || exit 1
wait_for idle:anchor "anchor" || exit 1
wait_for idle:clock "anchor" || exit 1
sleep 1 # start-up done
measure idle:0 idle:anchor "idle wait (screen test)"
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
measure idle:main idle:clock "main screen with the clock running"
clock_after=$(clock_shown)
echo "clock: $clock_before then $clock_after $(
    [ "$clock_before" != "$clock_after" ] && echo "(running)" || echo "(STOPPED)")"
t send-keys -t idle:main Escape
echo "left out: start-up and the first second after it; tmux's own work on the panes; the"
echo "  anchor does no key decoding and draws no frame, it only writes the time"
