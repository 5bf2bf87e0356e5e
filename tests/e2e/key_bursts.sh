#!/bin/bash
# Bursts of refused keys in a real terminal: 300 x Left at the main menu
# (each one a refused-move tone) and a 1,000-character paste into the Save
# prompt, whose field holds 77. Every key of a burst is answered, and the
# key sent after the burst acts at once rather than after minutes of
# queued tones. The times are printed for the record; the check only waits
# as long as any other step of these scripts does.
set -u
BIN=$(readlink -f "${1:?usage: key_bursts.sh path/to/mrvncfg}")
export LC_ALL=C.UTF-8

SERVER=mrvn-burst-$$
WORK=$(mktemp -d)
t() { tmux -L "$SERVER" -f /dev/null "$@"; }
SOCKET=${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$SERVER
cleanup() {
    t kill-server 2>/dev/null
    rm -f "$SOCKET"
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 2' INT TERM HUP

fail() {
    echo "FAIL: $*"
    t capture-pane -p -t burst
    exit 1
}
screen() { t capture-pane -p -t burst; }
now_ms() { date +%s%3N; }

# Polls up to 10 s for a text; prints the milliseconds since $1 when found.
wait_for_since() {
    local start=$1 text=$2
    for _ in $(seq 1000); do
        if screen | grep -qF -- "$text"; then
            echo $(($(now_ms) - start))
            return 0
        fi
        sleep 0.01
    done
    return 1
}
wait_gone() {
    for _ in $(seq 1000); do
        screen | grep -qF -- "$1" || return 0
        sleep 0.01
    done
    return 1
}

t new-session -d -s burst -x 80 -y 25 -c "$WORK" \
    "env -i PATH=$PATH TERM=tmux-256color HOME=$WORK LC_ALL=C.UTF-8 '$BIN'; sleep 30" ||
    fail "tmux did not start"
t set -s escape-time 0
wait_for_since "$(now_ms)" "MRVNCFG Version 1.1" >/dev/null || fail "no title"
t send-keys -t burst Space
wait_for_since "$(now_ms)" " F1 for HELP " >/dev/null || fail "no main screen"

# 300 refused moves, then s: the Save prompt must follow at once.
start=$(now_ms)
t send-keys -t burst -N 300 Left
t send-keys -t burst s
ms=$(wait_for_since "$start" "Config Filename") || fail "300 x Left: the Save prompt did not come"
echo "300 x Left at the main menu, then s: prompt after $ms ms"

# A paste of 1,000 characters into the prompt: the first 77 stay, the rest
# are refused; Esc after it closes the prompt at once.
text=$(printf 'abcdefghij%.0s' $(seq 100))
t set-buffer -b burst "$text"
start=$(now_ms)
t paste-buffer -b burst -t burst
t send-keys -t burst Escape
wait_gone "Config Filename" || fail "1,000-character paste: Esc did not close the prompt"
echo "1,000-character paste into the Save prompt, then Esc: closed after $(($(now_ms) - start)) ms"

# The paste is typed, not dropped as typed ahead: the field shows it.
t send-keys -t burst s
wait_for_since "$(now_ms)" "Config Filename" >/dev/null || fail "no Save prompt"
t paste-buffer -b burst -t burst
wait_for_since "$(now_ms)" "│abcdefghijabcdefghijabcd" >/dev/null || fail "the paste is not in the field"
t send-keys -t burst Escape
wait_gone "Config Filename" || fail "Esc did not close the prompt"
echo "key bursts: all checks passed"
