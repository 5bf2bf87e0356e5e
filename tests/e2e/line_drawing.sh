#!/bin/bash
# Boxes through the terminal's line-drawing set in UTF-8. Under
# TERM=xterm-256color, whose description has the set and does not say that
# UTF-8 mode ignores it, runs of single lines go through the set; the main
# menu and a help window then look exactly as under TERM=tmux-256color,
# whose description says so (U8) and gets every line as UTF-8. After the
# end, by eXit, SIGTERM or SIGQUIT, the shell's own text is plain again.
set -u
WAIT_GIVES_UP=1
. "$(dirname "$0")/lib/tmux_harness.sh"

# tmux captures the cells drawn through the set as their VT100 letters
# between SO and SI (a row may go on in the set from the row above): the
# single-line pieces go back to their glyphs.
from_line_set() {
    perl -CS -Mutf8 -pe 'BEGIN { $in = 0 }
        s{(\e\[[0-9;:]*[a-zA-Z])|(\x0e)|(\x0f)|(.)}{
            defined $1 ? $1 : defined $2 ? do { $in = 1; "" } : defined $3 ? do { $in = 0; "" }
            : $in ? ($4 =~ tr/jklmnqtuvwx/┘┐┌└┼─├┤┴┬│/r) : $4 }ge'
}
# Every cell as its character and colours, the status window's date and
# time masked.
masked() {
    from_line_set |
        sed -E 's#[0-9]{2}:[0-9]{2}:[0-9]{2}#hh:mm:ss#; s#[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9]/[0-9]+#date#'
}
picture() { cells masked; }
in_line_set() { t capture-pane -p -e -t main | grep -q $'\x0e'; }
# run_to_main_menu <tag>: the program started, past its start-up screen.
run_to_main_menu() {
    run_program "$1"
    wait_for "any key"
    keys Space
    wait_for "Save configuration file"
}

start_shell 80 25

# The main menu and the main menu's help, under each description.
for term in tmux-256color xterm-256color; do
    keys "clear; export TERM=$term" Enter
    run_to_main_menu "$term"
    settle
    picture >"$WORK/main-$term"
    keys F1
    wait_for "HELP : MRVNCFG Main Menu"
    settle
    picture >"$WORK/help-$term"
    if [ "$term" = xterm-256color ]; then
        in_line_set || fail "$term: no cell drawn through the line-drawing set"
    else
        in_line_set && fail "$term: cells drawn through the line-drawing set (U8 says it is ignored)"
    fi
    keys Escape
    wait_gone "HELP : MRVNCFG Main Menu"
    keys x
    check_given_back "$term"
done
for screen_name in main help; do
    cmp -s "$WORK/$screen_name-tmux-256color" "$WORK/$screen_name-xterm-256color" ||
        fail "$screen_name: the pictures differ: $(diff "$WORK/$screen_name-tmux-256color" "$WORK/$screen_name-xterm-256color" | head -6)"
done

# The shell's own text after each way out: plain letters, not line pieces.
plain_after() {
    keys "clear; echo END-''plain-$1 lqkx" Enter
    wait_for "END-plain-$1 lqkx"
    in_line_set && fail "$1: the shell's text came out through the line-drawing set"
}
plain_after exit
for sig in TERM QUIT; do
    run_to_main_menu "$sig"
    signal_program "$sig" "$sig"
    check_given_back "$sig"
    plain_after "$sig"
done

all_passed line_drawing
