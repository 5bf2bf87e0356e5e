#!/bin/bash
# The mouse on the real terminal, from raw reports typed into the pane as a
# terminal sends them: a click opens a menu, the wheel scrolls a long list,
# a click puts the text cursor on its cell (or at the end of the line), a
# right click leaves a window, and reports in the older byte form work too.
# Mouse reporting is on while the program runs and off whenever the shell
# has the terminal: after a normal end and SIGTERM, while stopped (on again
# after SIGCONT), and never on with --no-mouse, where a stray report does
# nothing.
set -u
WAIT_GIVES_UP=1
. "$(dirname "$0")/lib/tmux_harness.sh"

# "11" while the pane has button reports (1000) in the decimal form (1006).
mouse_modes() { t display -p -t main '#{mouse_standard_flag}#{mouse_sgr_flag}'; }
modes_are() { [ "$(mouse_modes)" = "$1" ]; }
wait_modes() { poll modes_are "$1" || fail "$2: mouse modes $(mouse_modes), wanted $1"; }

# Reports at a cell counted from 0, as the program counts (the terminal
# counts from 1). Button numbers: 0 left, 2 right, 64 and 65 the wheel.
report() { keys -H $(printf '\e[<%d;%d;%d%s' "$1" $(($2 + 1)) $(($3 + 1)) "$4" | od -An -tx1); }
click() { report 0 "$1" "$2" M; report 0 "$1" "$2" m; }
right_click() { report 2 "$1" "$2" M; report 2 "$1" "$2" m; }
wheel_down() { report 65 "$1" "$2" M; }
# The older form: CSI M, then button, column and row, each plus 32 (and
# the cell from 1).
old_report() {
    keys -H 1b 5b 4d $(printf '%02x %02x %02x' $(($1 + 32)) $(($2 + 33)) $(($3 + 33)))
}

start_shell

# ---- a session driven by the mouse ---------------------------------------------
run_program mouse
wait_for "MRVNCFG Version 1.1"
wait_modes 11 "at start"
click 40 12 # the title box takes a click as a key
wait_at 0 28 " Morvane Configuration "

# Configure, by a click on it; a right click closes the topic menu again;
# the same in the older form.
click 8 5
wait_for "command line Parameters"
right_click 60 20
wait_gone "command line Parameters"
old_report 0 8 5
old_report 3 8 5
wait_for "command line Parameters"
old_report 2 60 20
wait_gone "command line Parameters"
click 8 5
wait_for "command line Parameters"

# Key bindings: sixteen lines show; sixteen notches take the bar to the
# last one and scroll the list by one.
click 14 11
wait_at 6 16 "Select all entries"
for _ in $(seq 16); do wheel_down 30 12; done
wait_at 6 16 "Select current entry"
right_click 30 12
wait_gone "Select current entry"

# The banner: a click on a cell of the text puts the cursor there, one
# past the end of the line at its end; a right click leaves as Esc does.
# Its box opens two rows below the chosen line: the text on row 17 from
# column 16.
cursor_at() { [ "$(cursor)" = "1 $1,17" ]; }
click 14 15
wait_at 17 16 "The Quarvel Hennick"
click 20 17
poll cursor_at 20 || fail "cursor $(cursor) after a click on Q"
keys X
wait_at 17 16 "The Xuarvel Hennick"
click 45 17
poll cursor_at 36 || fail "cursor $(cursor) after a click past the end"
right_click 20 17
wait_gone "MVN Banner String"
right_click 20 10
wait_gone "command line Parameters"

# In the main menu a right click does nothing; Esc leaves (nothing was
# kept, so no question).
right_click 8 5
sleep 0.3
shows "Load configuration file" || fail "the main menu went away on a right click"
keys Escape
check_given_back mouse
modes_are 00 || fail "after the end: mouse modes $(mouse_modes)"

# ---- given back on every way out -------------------------------------------------
run_program term
wait_for "MRVNCFG Version 1.1"
wait_modes 11 "term"
signal_program TERM term
check_given_back term
modes_are 00 || fail "after SIGTERM: mouse modes $(mouse_modes)"

# Stopped from outside, under a shell without job control, so that the
# program stays in the foreground for the SIGCONT.
keys "clear; stty -g > before-stop; bash -c \"'$BIN'; echo STATUS-\\\$?\"; stty -g > after-stop; echo END-''stop exit" Enter
wait_for "MRVNCFG Version 1.1"
keys Space
wait_at 0 28 " Morvane Configuration "
shell_pid=$(program_pid)
pid=$(ps -o pid= --ppid "$shell_pid" | tr -d ' ' | head -1)
if [ -n "$pid" ]; then
    kill -TSTP "$pid"
    stopped() { [ "$(ps -o stat= -p "$pid")" = "T+" ]; }
    poll stopped || fail "stop: the program did not stop"
    wait_modes 00 "stopped"
    kill -CONT "$pid"
    wait_at 0 28 " Morvane Configuration "
    wait_modes 11 "continued"
    click 8 5
    wait_for "command line Parameters"
    right_click 60 20
    wait_gone "command line Parameters"
    keys Escape
    wait_for "STATUS-0"
else
    fail "stop: no program to signal"
fi
check_given_back stop
modes_are 00 || fail "after the stop: mouse modes $(mouse_modes)"

# --no-mouse: the terminal is never asked, and a report typed anyway (a
# terminal left in mouse mode by another program) does nothing and types
# nothing.
run_program nomouse --no-mouse
wait_for "MRVNCFG Version 1.1"
modes_are 00 || fail "--no-mouse: mouse modes $(mouse_modes)"
keys Space
wait_at 0 28 " Morvane Configuration "
click 8 5
sleep 0.3
lacks "command line Parameters" || fail "--no-mouse: a click opened a menu"
keys Escape
check_given_back nomouse
status=$(cat "$WORK/status-nomouse")
[ "$status" = 0 ] || fail "--no-mouse: exit status $status"

all_passed mouse
