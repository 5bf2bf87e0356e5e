#!/bin/bash
# mrvncfg --keys in a real terminal: keys sent by tmux arrive as the BIOS
# pairs and KeyCodes a PC keyboard would give.
#
# tmux 3.3 sends every key used here, Ctrl+Enter included (as CSI 13;5u once
# the program asks for extended keys). Older tmux sends Ctrl+Enter as a plain
# CR; that row is then skipped rather than failed.
set -u
bin=${1:?usage: keys.sh path/to/mrvncfg}
sock=mrvn-$$
tm() { tmux -L "$sock" -f /dev/null "$@"; }
trap 'tm kill-server 2>/dev/null; rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$sock"' EXIT

fail() {
    echo "FAIL: $*"
    tm capture-pane -p -t keys
    exit 1
}

# Waits up to 5 s for the pane to show a line matching the pattern.
wait_for() {
    for _ in $(seq 50); do
        tm capture-pane -p -t keys | grep -Eq -- "$1" && return 0
        sleep 0.1
    done
    return 1
}

tm new-session -d -s keys -x 80 -y 25 "'$bin' --keys; echo \"EXITED \$?\"; sleep 30" ||
    fail "tmux did not start"
tm set -s escape-time 0
wait_for 'key test' || fail "no key test screen"

# tmux key name | pattern of the line it must give: bytes, BIOS, shift, KeyCode, name
while IFS='|' read -r key pattern; do
    tm send-keys -t keys "$key"
    if ! wait_for "$pattern"; then
        if [ "$key" = C-Enter ]; then
            echo "note: this tmux cannot send Ctrl+Enter distinctly; not checked"
            continue
        fi
        fail "$key did not give /$pattern/"
    fi
done <<'KEYS'
C-Left|^\^\[\[1;5D +7300  Ctrl +0x034B +843  Shift\+Left$
S-F5|^\^\[\[15;2~ +5800  Shift +0x0158 +344  Shift\+F5$
M-x|^\^\[x +2D00  Alt +0x012D +301  Alt\+X$
F10|^\^\[\[21~ +4400  - +0x0144 +324  F10$
KPEnter|^\^\[OM +E00D  - +0x0101 +257  Keypad Enter$
KP+|^\^\[Ok +4E2B  - +0x0102 +258  Keypad \+$
C-Enter| 1C0A  Ctrl +0x000A +10  Ctrl\+Enter$
KEYS

# One Esc does not end the test, the second in a row does, and the shell
# gets its screen back.
tm send-keys -t keys Escape
wait_for '011B  - +0x001B +27  Esc$' || fail "Esc not shown"
tm capture-pane -p -t keys | grep -q 'EXITED' && fail "ended after one Esc"
tm send-keys -t keys Escape
wait_for '^EXITED 0$' || fail "did not end after Esc twice"
tm capture-pane -p -t keys | grep -q 'key test' && fail "key test screen left behind"
echo "PASS"
