#!/bin/bash
# mrvncfg --keys in a real terminal: keys sent by tmux arrive as the BIOS
# pairs and KeyCodes a PC keyboard would give.
#
# tmux 3.3 sends every key used here, Ctrl+Enter, Shift+Space and
# Shift+Ctrl+D included (as CSI u once the program asks for extended keys).
# Older tmux sends those as plain bytes; their rows are then skipped rather
# than failed. Shift+F3 comes as CSI 1;2R, the shape of a cursor position
# report.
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
        if [ "$key" = C-Enter ] || [ "$key" = S-Space ] || [ "$key" = C-S-d ]; then
            echo "note: this tmux cannot send $key distinctly; not checked"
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
S-F3|^\^\[\[1;2R +5600  Shift +0x0156 +342  Shift\+F3$
C-F1|^\^\[\[1;5P +5E00  Ctrl +0x015E +350  Ctrl\+F1$
M-F1|^\^\[\[1;3P +6800  Alt +0x0168 +360  Alt\+F1$
Home|^\^\[\[1~ +4700  - +0x0147 +327  Home$
End|^\^\[\[4~ +4F00  - +0x014F +335  End$
C-Home|^\^\[\[1;5H +7700  Ctrl +0x0348 +840  Shift\+Up$
C-PPage|^\^\[\[5;5~ +8400  Ctrl +0x0184 +388  Ctrl\+PgUp$
BTab|^\^\[\[Z +0F00  Shift +0x010F +271  Shift\+Tab$
C-Space|^\^@ +3920  Ctrl +0x0420 +1056  Ctrl\+Space$
S-Space| 3920  Shift +0x0220 +544  Shift\+Space$
C-S-d| 2004  Shift Ctrl +0x0204 +516  Shift\+Ctrl\+D$
KEYS

# Bytes other terminals send, written to the program as they are: rxvt's
# modified keys and the Linux console's Shift+F-keys and keypad.
# bytes (printf format) | pattern
while IFS='|' read -r bytes pattern; do
    keys -H $(printf "$bytes" | od -An -tx1)
    poll matches "$pattern" || give_up "bytes $bytes did not give /$pattern/"
done <<'BYTES'
\033[7$| 4700  Shift +0x0147 +327  Home$
\033[11^| 5E00  Ctrl +0x015E +350  Ctrl\+F1$
\033Od| 7300  Ctrl +0x034B +843  Shift\+Left$
\033[c| 4D00  Shift +0x034D +845  Shift\+Right$
\033[28~| 5800  Shift +0x0158 +344  Shift\+F5$
\033[5^| 8400  Ctrl +0x0184 +388  Ctrl\+PgUp$
\033Ol| 4E2B  - +0x0102 +258  Keypad \+$
BYTES

# One Esc does not end the test, the second in a row does, and the shell
# gets its screen back.
keys Escape
poll matches '011B  - +0x001B +27  Esc$' || give_up "Esc not shown"
screen | grep -q 'EXITED' && give_up "ended after one Esc"
keys Escape
poll matches '^EXITED 0$' || give_up "did not end after Esc twice"
screen | grep -q 'key test' && give_up "key test screen left behind"
all_passed keys
