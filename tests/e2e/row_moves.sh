#!/bin/bash
# Rows moved with the terminal's own scrolling, in a real terminal: the help
# viewer scrolled a line at a time down and up must look, backgrounds
# included, exactly as the same text drawn anew after a resize, and every step must
# match the picture that an earlier step showed for the same position.
set -u
WAIT_GIVES_UP=1
. "$(dirname "$0")/lib/tmux_harness.sh"

# Characters and backgrounds of the pane. Foregrounds are left out: on a
# blank cell they cannot be seen, and a blank moved by the terminal may
# keep a foreground other than a blank drawn anew.
picture() { t capture-pane -p -e -t main | sed -E 's/\x1b\[(3[0-9]|9[0-7])m//g'; }
# Sends a key and waits until the picture is no longer `before`.
step() {
    local before
    before=$(picture)
    keys "$1"
    poll picture_differs "$before" || give_up "$1 changed nothing"
    settle
}

start_bare
wait_for "Press any key"
keys Space
wait_for "Load configuration file"
keys F1
wait_for " HELP : "
settle

declare -a at
at[0]=$(picture)
for i in 1 2 3 4; do
    step Down
    at[$i]=$(picture)
done
# The same text drawn anew: a resize makes the program repaint every cell.
t resize-window -t main -x 81 -y 25
sleep 0.3
t resize-window -t main -x 80 -y 25
sleep 0.3
settle
[ "$(picture)" = "${at[4]}" ] ||
    give_up "scrolled picture differs from the repainted one: $(diff <(echo "${at[4]}") <(picture) | cat -v | head -6)"
for i in 3 2 1 0; do
    step Up
    [ "$(picture)" = "${at[$i]}" ] ||
        give_up "Up to line $i: $(diff <(echo "${at[$i]}") <(picture) | cat -v | head -6)"
done
step PageDown
step Down
step Up
step PageUp
[ "$(picture)" = "${at[0]}" ] || give_up "back at the top the picture differs"
keys Escape
all_passed "row moves"
