#!/bin/bash
# A new user adds a key binding with the real program in a private tmux
# server: Configure, Key bindings, Append after the first entry, label
# "Test binding", keystroke picked by pressing Alt+T, a two-line command
# set; save and leave; start again on the file and find the binding there
# with its fields.
set -u
. "$(dirname "$0")/lib/tmux_harness.sh"

start_shell

# ---- add the binding --------------------------------------------------------
run_program add
wait_for "MRVNCFG Version 1.1" || exit 1
keys Space
wait_for "Configure" || exit 1
keys c
wait_for "command line Parameters" || exit 1
keys k
wait_for "Select all entries" || exit 1
keys 1
wait_for "Append after" || exit 1
keys a
wait_for "Cancel changes" || exit 1
keys l
wait_for "Cfg Menu Label" || exit 1
keys "Test binding" Enter
wait_gone "Cfg Menu Label"
# The picker opens on "Alt A"; pressing Alt+T moves the diamond to "Alt T".
keys k
wait_for "♦ Alt A" || exit 1
keys M-t
wait_for "♦ Alt T" || exit 1
keys Enter
wait_gone "♦ Alt T"
keys c
wait_for "Command Lines" || exit 1
keys "echo one" Enter "echo two" F10
wait_gone "Command Lines"
# Leaving the entry menu keeps the entry: the list shows it second.
keys Escape
wait_for "Test binding" || exit 1
wait_gone "Cancel changes"
keys Escape
wait_for "command line Parameters"
keys Escape
wait_gone "command line Parameters"
keys s
wait_for "Config Filename" || exit 1
keys "keys.cfg" Enter
wait_gone "Config Filename"
keys Escape
check_given_back add
saved=$WORK/$(ls "$WORK" | grep -ix 'keys.cfg' | head -1)
for text in "Test binding" "echo one" "echo two"; do
    grep -qaF "$text" "$saved" || fail "'$text' is not in the saved file: $(ls "$WORK")"
done

# ---- start again on the file -----------------------------------------------
run_program again keys.cfg
wait_for "MRVNCFG Version 1.1" || exit 1
keys Space
wait_for "Configure" || exit 1
keys c
wait_for "command line Parameters" || exit 1
keys k
wait_for "Test binding" || exit 1
keys 2
wait_for "Append after" || exit 1
keys e
wait_for "Cancel changes" || exit 1
keys k
wait_for "♦ Alt T" || fail "the picker does not open on Alt T"
keys Escape
wait_gone "♦ Alt T"
keys c
wait_for "Command Lines" || exit 1
wait_for "echo one" && wait_for "echo two"
keys Escape
wait_gone "Command Lines"
keys l
wait_for "Cfg Menu Label" || exit 1
screen | grep -qF "Test binding" || fail "the label field does not hold the label"
keys Escape Escape Escape Escape Escape
# Nothing was changed: the program ends without asking.
check_given_back again

all_passed "bindings session"
