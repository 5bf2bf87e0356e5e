#!/bin/bash
# mrvncfg --keys in a real terminal: keys sent by tmux arrive as the BIOS
# pairs and KeyCodes a PC keyboard would give.
#
# tmux 3.3 sends every key used here, Ctrl+Enter included (as CSI 13;5u once
# the program asks for extended keys). Older tmux sends Ctrl+Enter as a plain
# CR; that row is then skipped rather than failed.
set -u
. "$(dirname "$0")/lib/tmux_harness.sh"

# A line of the pane matching the pattern.
matches() { screen | grep -Eq -- "$1"; }

t new-session -d -s main -x 80 -y 25 "'$BIN' --keys; echo \"EXITED \$?\"; sleep 30" ||
    give_up "tmux did not start"
t set -s escape-time 0
poll matches 'key test' || give_up "no key test screen"

# tmux key name | pattern of the line it must give: bytes, BIOS, shift, KeyCode, name
while IFS='|' read -r key pattern; do
    keys "$key"
    if ! poll matches "$pattern"; then
        if [ "$key" = C-Enter ]; then
            echo "note: this tmux cannot send Ctrl+Enter distinctly; not checked"
            continue
        fi
        give_up "$key did not give /$pattern/"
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
keys Escape
poll matches '011B  - +0x001B +27  Esc$' || give_up "Esc not shown"
screen | grep -q 'EXITED' && give_up "ended after one Esc"
keys Escape
poll matches '^EXITED 0$' || give_up "did not end after Esc twice"
screen | grep -q 'key test' && give_up "key test screen left behind"
all_passed keys
