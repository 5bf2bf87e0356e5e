#!/bin/bash
# A hang-up while an editor is open keeps what that editor holds: a label
# typed and accepted in a binding's entry menu, the menu still open, is in
# the copy (X.SAV, mode 0600) although no menu was left; every window closes
# on the way out, the line on standard error names the copy, the exit
# status is the signal's and the shell gets its screen back.
set -u
. "$(dirname "$0")/lib/tmux_harness.sh"
SEED=$(readlink -f "$(dirname "$0")/../../fuzz/corpus/config_load_fuzz/default.cfg")

start_shell
cp "$SEED" "$WORK/X.CFG"
run_program hup X.CFG "2>err-hup"
wait_for "MRVNCFG Version 1.1" || give_up "the program did not start"
keys Space
wait_for "X.CFG"
key c "command line Parameters"
key k "Select all entries"
keys Enter
wait_for "Insert before"
key e "MatchString"
key l "Cfg Menu Label"
keys ZZ Enter
wait_gone "Cfg Menu Label"
wait_for "MatchString" # the entry menu is still open

pid=$(program_pid)
[ -n "$pid" ] && kill -HUP "$pid" || give_up "no program to signal"
check_given_back hup
[ "$(cat "$WORK/status-hup")" = 129 ] || fail "exit status $(cat "$WORK/status-hup"), wanted 129"
[ "$(stat -c %a "$WORK/X.SAV" 2>/dev/null)" = 600 ] || fail "no X.SAV of mode 600: $(ls "$WORK")"
"$BIN" --dump "$WORK/X.SAV" 2>/dev/null | grep -qx 'binding "ZZlect all entries"' ||
    fail "the copy lacks the label typed in the entry menu"
said="mrvncfg: the terminal hung up; unsaved changes kept in $WORK/X.SAV"
[ "$(cat "$WORK/err-hup")" = "$said" ] || fail "message '$(cat "$WORK/err-hup")'"
cmp -s "$SEED" "$WORK/X.CFG" || fail "the file itself was changed"

all_passed "hang-up in an editor"
