#!/bin/bash
# Resizes in a real terminal with the deepest cascade open: topic menu, key
# bindings, operations, entry menu, keystroke picker and help on top. Made
# too small, the terminal shows the size notice; made large again it shows
# the same picture, colours included, the text editor's cursor where it was
# and the clock still running. A -Vm that only the set-up after an early
# error report sees leaves the screen showing what the program draws.
set -u
WAIT_GIVES_UP=1
. "$(dirname "$0")/lib/tmux_harness.sh"

# Characters and backgrounds of the pane, without the clock's row (row 4),
# which moves on. Foregrounds are left out: on a blank cell they cannot be
# seen, and a blank drawn anew may carry another one than before.
picture() { t capture-pane -p -e -t main | sed -E '5d; s/\x1b\[(3[0-9]|9[0-7])m//g'; }
# Too small, then back to 80 x 25: the picture must be what it was.
shrink_and_back() {
    local before
    settle
    before=$(picture)
    t resize-window -t main -x "$1" -y "$2"
    wait_for "needs a terminal of at least 80 x 25"
    t resize-window -t main -x 80 -y 25
    wait_gone "needs a terminal"
    settle
    [ "$(picture)" = "$before" ] || fail "$3: the picture differs after the resize"
}

start_bare
wait_for "Press any key"
keys Space
wait_for "Load configuration file"
key c "Key bindings"
key k "Select all entries"
keys End
key Enter "Paste after"
key Enter "MatchString"
key k "Ctrl LETTERS"
keys End
key F1 " HELP : "
shrink_and_back 70 20 "help over the keystroke picker"
shrink_and_back 80 24 "help over the keystroke picker, one row short"
keys Escape
wait_gone " HELP : "
shrink_and_back 79 25 "keystroke picker"
keys Escape
wait_gone "Ctrl LETTERS"

# The label's editor shows the cursor: after the resize it stands where it
# stood, and what is typed goes there.
keys Home Enter
wait_for "F10 To Save"
settle
at=$(cursor)
[ "$at" != 0 ] || fail "the editor shows no cursor"
shrink_and_back 60 25 "label editor"
[ "$(cursor)" = "$at" ] || fail "the cursor moved from $at to $(cursor) over the resize"
clock=$(text_at 4 63 8)
poll eval '[ "$(text_at 4 63 8)" != "$clock" ]' || fail "the clock stands still after the resize"

# -Vm after a file that cannot be opened: the report comes before the
# option is read; the main screen must show once the report is noted.
# The server stays up without a session: otherwise the new session may reach
# a server that is still on its way out ("server exited unexpectedly").
t set -s exit-empty off
t kill-session -t main
start_bare "nosuch.cfg -Vm"
wait_for "Press any key"
keys Space
wait_for "Unable to open"
keys Enter
wait_for "Load configuration file"

all_passed "resize_cascade"
