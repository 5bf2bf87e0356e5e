#!/bin/bash
# Rows moved with the terminal's own scrolling, in a real terminal: the help
# viewer scrolled a line at a time down and up must look, backgrounds
# included, exactly as the same text drawn anew after a resize, and every step must
# match the picture that an earlier step showed for the same position.
set -u
BIN=$(readlink -f "${1:?usage: row_moves.sh path/to/mrvncfg}")
export LC_ALL=C.UTF-8

SERVER=mrvn-moves-$$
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
    t capture-pane -p -t moves
    exit 1
}
# Characters and backgrounds of the pane. Foregrounds are left out: on a
# blank cell they cannot be seen, and a blank moved by the terminal may
# keep a foreground other than a blank drawn anew.
picture() { t capture-pane -p -e -t moves | sed -E 's/\x1b\[(3[0-9]|9[0-7])m//g'; }
wait_for() {
    for _ in $(seq 100); do
        t capture-pane -p -t moves | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    fail "waited in vain for '$1'"
}
settled() {
    local a
    a=$(picture)
    sleep 0.1
    [ "$a" = "$(picture)" ]
}
settle() {
    for _ in $(seq 50); do settled && return 0; done
    fail "the screen never settled"
}
# Sends a key and waits until the picture is no longer `before`.
step() {
    local before
    before=$(picture)
    t send-keys -t moves "$1"
    for _ in $(seq 100); do
        [ "$(picture)" != "$before" ] && { settle; return 0; }
        sleep 0.05
    done
    fail "$1 changed nothing"
}

t new-session -d -s moves -x 80 -y 25 -c "$WORK" \
    "env -i PATH=$PATH TERM=tmux-256color HOME=$WORK LC_ALL=C.UTF-8 '$BIN'; sleep 30" ||
    fail "tmux did not start"
t set -s escape-time 0
wait_for "Press any key"
t send-keys -t moves Space
wait_for "Load configuration file"
t send-keys -t moves F1
wait_for " HELP : "
settle

declare -a at
at[0]=$(picture)
for i in 1 2 3 4; do
    step Down
    at[$i]=$(picture)
done
# The same text drawn anew: a resize makes the program repaint every cell.
t resize-window -t moves -x 81 -y 25
sleep 0.3
t resize-window -t moves -x 80 -y 25
sleep 0.3
settle
[ "$(picture)" = "${at[4]}" ] ||
    fail "scrolled picture differs from the repainted one: $(diff <(echo "${at[4]}") <(picture) | cat -v | head -6)"
for i in 3 2 1 0; do
    step Up
    [ "$(picture)" = "${at[$i]}" ] ||
        fail "Up to line $i: $(diff <(echo "${at[$i]}") <(picture) | cat -v | head -6)"
done
step PageDown
step Down
step Up
step PageUp
[ "$(picture)" = "${at[0]}" ] || fail "back at the top the picture differs"
t send-keys -t moves Escape
echo "row moves: all checks passed"
