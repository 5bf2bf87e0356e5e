#!/bin/bash
# Unsaved work survives an end the user did not choose: SIGHUP, SIGTERM and
# Ctrl+C at the terminal-size notice each leave a new copy beside the file
# (X.SAV, then X.SV1, X.SV2), mode 0600, that loads back with the change; the
# line on standard error names it; the exit status is the one it always was.
# Without changes nothing is written. Drives the real program in tmux.
set -u
. "$(dirname "$0")/lib/tmux_harness.sh"
SEED=$(readlink -f "$(dirname "$0")/../../fuzz/corpus/config_load_fuzz/default.cfg")

# Starts the program on X.CFG with standard error kept in err-<tag>; the
# shell notes the exit status and shows END-<tag> when it is back.
start() {
    keys clear Enter
    run_program "$1" X.CFG "2>err-$1"
    wait_for "MRVNCFG Version 1.1" || return 1
    keys Space
    wait_for "X.CFG" || return 1
}

# Configure, mvn Banner: the old text out, a new one in.
change_banner() {
    keys c
    wait_for "command line Parameters" || return 1
    keys b
    wait_for "MVN Banner String" || return 1
    keys -N 40 DC
    keys "$1" Enter
    wait_gone "MVN Banner String"
}

# check_copy <tag> <copy> <banner> <exit status>
check_copy() {
    wait_for "END-$1" || return
    [ "$(cat "$WORK/status-$1")" = "$4" ] || fail "$1: exit status $(cat "$WORK/status-$1"), wanted $4"
    [ -f "$WORK/$2" ] || { fail "$1: no $2 ($(ls "$WORK" | tr '\n' ' '))"; return; }
    [ "$(stat -c %a "$WORK/$2")" = 600 ] || fail "$1: $2 has mode $(stat -c %a "$WORK/$2")"
    grep -qa -- "$3" "$WORK/$2" || fail "$1: $2 lacks the banner '$3'"
    grep -qF -- "kept in $WORK/$2" "$WORK/err-$1" || fail "$1: message '$(cat "$WORK/err-$1")'"
    [ "$(wc -l <"$WORK/err-$1")" = 1 ] || fail "$1: more than one line on standard error"
    [ "$(alternate_on)" = 0 ] || fail "$1: still on the alternate screen"
}

start_shell
cp "$SEED" "$WORK/X.CFG"

# A hang-up, then SIGTERM: X.SAV, then X.SV1.
for sig in HUP TERM; do
    start "$sig" || continue
    change_banner "Kept after $sig" || continue
    pid=$(program_pid)
    [ -n "$pid" ] && kill -"$sig" "$pid" || fail "$sig: no program to signal"
    [ "$sig" = HUP ] && copy=X.SAV || copy=X.SV1
    check_copy "$sig" "$copy" "Kept after $sig" $((128 + $(kill -l "$sig")))
done
cmp -s "$SEED" "$WORK/X.CFG" || fail "the file itself was changed"

# Leaving from the size notice: the notice says a copy is kept; X.SV2.
start notice
change_banner "Kept at the notice"
t resize-window -t main -x 70 -y 20
wait_for "needs a terminal of at least 80 x 25"
screen | tr -d '\n' | grep -qF ".SAV" || fail "the size notice does not mention the copy"
keys C-c
check_copy notice X.SV2 "Kept at the notice" 1
t resize-window -t main -x 80 -y 25

# A closed terminal window: the terminal itself is gone while the copy is
# written. The program ran in a window of its own; X.SV3 appears.
t new-window -d -t main -n gone -c "$WORK" "'$BIN' X.CFG 2>err-gone"
# in_gone [!] <text>: polls the window for a text (with !, for its absence).
in_gone() {
    local want=0
    [ "$1" = "!" ] && { want=1; shift; }
    for _ in $(seq 100); do
        t capture-pane -p -t main:gone | grep -qF -- "$1"
        [ $? = "$want" ] && return 0
        sleep 0.1
    done
    fail "gone: waited in vain for $want '$1'"
}
in_gone "MRVNCFG Version 1.1"
t send-keys -t main:gone Space c
in_gone "command line Parameters"
t send-keys -t main:gone b
in_gone "MVN Banner String"
t send-keys -t main:gone -N 40 DC
t send-keys -t main:gone "Kept when the window closed" Enter
in_gone ! "MVN Banner String"
t kill-window -t main:gone
for _ in $(seq 50); do
    [ -s "$WORK/err-gone" ] && break
    sleep 0.1
done
[ "$(stat -c %a "$WORK/X.SV3" 2>/dev/null)" = 600 ] || fail "gone: no X.SV3 of mode 600"
grep -qa "Kept when the window closed" "$WORK/X.SV3" || fail "gone: X.SV3 lacks the change"
grep -qF "hung up; unsaved changes kept in $WORK/X.SV3" "$WORK/err-gone" ||
    fail "gone: message '$(cat "$WORK/err-gone")'"

# The copy loads back: its banner is in the banner editor.
keys clear Enter
run_program load X.SAV
wait_for "MRVNCFG Version 1.1" && keys Space
wait_for "X.SAV" && keys c && wait_for "command line Parameters" && keys b
wait_for "Kept after HUP"
keys Escape Escape Escape
screen | grep -qF "Changes made" && keys Down Enter
wait_for "END-load"

# No changes: nothing written, and the signal still ends it.
before=$(ls "$WORK" | grep -ci '\.s')
start clean && kill -TERM "$(program_pid)"
wait_for "END-clean"
[ "$(cat "$WORK/status-clean")" = 143 ] || fail "clean: exit status $(cat "$WORK/status-clean")"
[ "$(ls "$WORK" | grep -ci '\.s')" = "$before" ] || fail "clean: a copy was written"
[ -s "$WORK/err-clean" ] && fail "clean: said '$(cat "$WORK/err-clean")'"

all_passed "emergency copy"
