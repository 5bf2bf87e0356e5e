#!/bin/bash
# CPU use of the program while it waits for a key: runs `mrvncfg
# --screen-test` in a private tmux server for 10 s without input and prints
# the share of one core it used (goal: under 1%).
set -u
BIN=$(readlink -f "${1:?usage: idle_cpu.sh path/to/mrvncfg [seconds]}")
SECONDS_IDLE=${2:-10}
SERVER=mrvn-$$
trap 'tmux -L "$SERVER" kill-server 2>/dev/null' EXIT

tmux -L "$SERVER" -f /dev/null new-session -d -s idle -x 100 -y 30 "'$BIN' --screen-test" || exit 1
tmux -L "$SERVER" set -s escape-time 0
for _ in $(seq 50); do
    tmux -L "$SERVER" capture-pane -p -t idle | grep -q "screen test" && break
    sleep 0.1
done
PID=$(tmux -L "$SERVER" display -p -t idle '#{pane_pid}')

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$PID/stat"; }

before=$(cpu_ticks)
sleep "$SECONDS_IDLE"
after=$(cpu_ticks)
hz=$(getconf CLK_TCK)
tmux -L "$SERVER" send-keys -t idle Escape
awk -v t=$((after - before)) -v hz="$hz" -v s="$SECONDS_IDLE" \
    'BEGIN { printf "idle wait: %.2f%% of one core over %d s (%d ticks of 1/%d s)\n", 100 * t / hz / s, s, t, hz }'
