#!/bin/bash
# The real program meets files that are no configuration: started on a FIFO
# that nobody writes to, it says "Unable to open" instead of hanging in
# open(); a device given at the Load prompt is refused the same way, and the
# program goes on and ends normally.
set -u
BIN=$(readlink -f "${1:?usage: special_files.sh path/to/mrvncfg}")
export LC_ALL=C.UTF-8

SERVER=mrvn-files-$$
WORK=$(mktemp -d)
FAILS=0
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
    FAILS=$((FAILS + 1))
}
screen() { t capture-pane -p -t main; }
# Polls up to 10 s (the machine may be busy) for a text anywhere on the pane.
wait_for() {
    for _ in $(seq 100); do
        screen | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    fail "waited in vain for '$1'"
    screen
    return 1
}
keys() { t send-keys -t main "$@"; }

mkfifo "$WORK/PIPE.CFG"
t new-session -d -s main -x 80 -y 25 \
    "env -i PATH=$PATH TERM=tmux-256color HOME=$WORK LC_ALL=C.UTF-8 bash --norc --noprofile" || exit 1
t set -s escape-time 0
keys "PS1='$ '; cd '$WORK'" Enter
wait_for '$ '
keys "'$BIN' PIPE; echo END-''files exit \$?" Enter
# The start-up load's report comes over the title.
wait_for "MRVNCFG Version 1.1" || exit 1
keys Space
wait_for "Unable to open PIPE.CFG" || exit 1
keys Enter
wait_for "Morvane Configuration" || exit 1
keys l
wait_for "Config Filename" || exit 1
keys "/dev/zero." Enter
wait_for "Unable to open /dev/zero." || exit 1
keys Enter
wait_for "Config Filename" || exit 1
keys Escape
keys Escape
wait_for "END-files exit 0"
[ "$FAILS" = 0 ] && echo "PASS" || exit 1
