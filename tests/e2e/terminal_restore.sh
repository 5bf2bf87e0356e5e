#!/bin/bash
# The terminal is given back intact after a normal end, SIGTERM, SIGHUP,
# SIGQUIT and a crash signal, and while stopped from outside (SIGCONT takes
# it again and repaints); a too small terminal shows the size notice and
# recovers on resize, also one made while stopped; a stray SIGCONT leaves the
# key modes balanced; a cursor report in the plain form is no key; frames,
# colours and the CP437 pictures arrive right. Drives `mrvncfg --screen-test`
# in a private tmux server.
set -u
. "$(dirname "$0")/lib/tmux_harness.sh"

if ! grep -aq -- '--screen-test' "$BIN"; then
    echo "SKIP: $BIN has no --screen-test"
    exit 0
fi

start_shell 100 30
# No core files from the crash signals below.
keys "ulimit -c 0" Enter

# The screen test, up to its picture.
start_test() {
    run_program "$1" --screen-test
    wait_for "MRVNCFG screen test"
}

# Normal end, with the picture checked on the way.
start_test normal
[ "$(alternate_on)" = 1 ] || fail "the picture is not on the alternate screen"
picture=$(screen)
for text in "┌─────" "╔═════" "Diamond:░♦" "Arrows:░░←→" "Controls:░←[2J•♪◙⌂¢"; do
    grep -qF -- "$text" <<<"$picture" || fail "picture lacks '$text'"
done
# The row of the sixteen foregrounds on black: blue is ANSI 4, bright yellow 93.
colours=$(t capture-pane -p -e -t main | sed -n 4p)
for sgr in $'\e[34m\e[40mB' $'\e[93m\e[40mO'; do
    grep -qF -- "$sgr" <<<"$colours" || fail "colour $(cat -v <<<"$sgr") missing: $(cat -v <<<"$colours" | cut -c1-160)"
done
keys a
wait_for "Last key: 1E61"
keys Escape
check_given_back normal

# The program's exit status says it ended by the signal of that name.
ends_by_signal() {
    local status
    status=$(cat "$WORK/status-$1")
    [ "$status" = $((128 + $(kill -l "$1"))) ] || fail "$1: exit status $status"
}

# Signals from outside.
for sig in TERM HUP QUIT; do
    start_test "$sig"
    signal_program "$sig" "$sig"
    check_given_back "$sig"
    ends_by_signal "$sig"
done

# A stop from outside gives the terminal back; SIGCONT takes it again and
# draws the picture anew. Run under a shell without job control, so that
# the stopped program stays in the foreground for the SIGCONT.
stty_now() { stty -g <"$(t display -p -t main '#{pane_tty}')"; }
start_nested() {
    keys "clear; stty -g > before-$1; bash -c \"'$BIN' --screen-test; echo STATUS-\\\$?\"; stty -g > after-$1; echo END-''$1 exit" Enter
    wait_for "MRVNCFG screen test"
}
start_nested stop
shell_pid=$(program_pid)
pid=$(ps -o pid= --ppid "$shell_pid" | tr -d ' ' | head -1)
if [ -n "$pid" ]; then
    kill -TSTP "$pid"
    for _ in $(seq 50); do
        [ "$(ps -o stat= -p "$pid")" = "T+" ] && break
        sleep 0.1
    done
    [ "$(ps -o stat= -p "$pid")" = "T+" ] || fail "stop: the program did not stop"
    [ "$(alternate_on)" = 0 ] || fail "stop: still on the alternate screen"
    [ "$(stty_now)" = "$(cat "$WORK/before-stop")" ] || fail "stop: terminal settings not given back"
    kill -CONT "$pid"
    wait_for "Diamond:░♦"
    [ "$(alternate_on)" = 1 ] || fail "continue: not on the alternate screen"
    keys b
    wait_for "Last key: 3062"
    keys Escape
    wait_for "STATUS-0"
else
    fail "stop: no program to signal"
fi
check_given_back stop

# A stopped program hears no SIGWINCH while the job-control shell has the
# terminal: made too small meanwhile, it must show the size notice when
# brought back with fg, not a clipped picture.
keys "clear; stty -g > before-stop-resize; '$BIN' --screen-test" Enter
wait_for "MRVNCFG screen test"
pid=$(program_pid)
if [ -n "$pid" ]; then
    kill -TSTP "$pid"
    wait_for "Stopped"
    t resize-window -t main -x 70 -y 20
    sleep 0.2
    keys "fg; stty -g > after-stop-resize; echo END-''stop-resize exit" Enter
    wait_for "needs a terminal of at least 80 x 25; this one is 70 x 20"
    t resize-window -t main -x 100 -y 30
    wait_for "Diamond:░♦"
    keys Escape
else
    fail "stop-resize: no program to signal"
fi
t resize-window -t main -x 100 -y 30
check_given_back stop-resize

# In an orphaned process group a stop is not carried out: the program goes
# on with the terminal set up as before.
keys "set +m" Enter
start_test orphan
pid=$(program_pid)
if [ -n "$pid" ]; then
    kill -TSTP "$pid"
    sleep 0.3
    [ "$(alternate_on)" = 1 ] || fail "orphan: the picture did not come back"
    keys c
    wait_for "Last key: 2E63"
    keys Escape
else
    fail "orphan: no program to signal"
fi
check_given_back orphan
keys "set -m" Enter

# A SIGCONT with no stop of ours before it (after a SIGSTOP, which cannot be
# caught, or sent from outside) sets the terminal up again; the key-reporting
# modes must not be stacked twice, or the end pops only one of them and the
# shell is left with the kitty key encoding. The output is counted as sent.
count_in() { grep -aoF -- "$2" "$1" | wc -l; }
t pipe-pane -O -t main "cat > '$WORK/cont.out'"
start_test cont
pid=$(program_pid)
if [ -n "$pid" ]; then
    kill -CONT "$pid"
    sleep 0.3
    keys d
    wait_for "Last key: 2064"
    keys Escape
else
    fail "cont: no program to signal"
fi
check_given_back cont
# The copy may trail the pane by a moment: polled until the counts agree.
balanced() {
    pushes=$(count_in "$WORK/cont.out" $'\e[>5u')
    pops=$(count_in "$WORK/cont.out" $'\e[<u')
    [ "$pushes" -ge 1 ] && [ "$pushes" = "$pops" ]
}
poll balanced || fail "cont: the kitty key flags were pushed $pushes times and popped $pops times"
t pipe-pane -t main

# A crash gives the terminal back and still ends by the signal.
start_test SEGV
signal_program SEGV SEGV
check_given_back SEGV
ends_by_signal SEGV

# The start-up's probe asks where the cursor stands; the answer comes in the
# plain form, ESC [ row ; column R, which on row 1 reads the same as Ctrl or
# Shift with F3, and some terminals answer the DEC form of the request so
# too: no answer may turn into a key. A filter on the pane plays such a
# terminal, answering both forms besides tmux's own answer.
cat >"$WORK/plain_answer.pl" <<'PERL'
$| = 1;
binmode STDIN; binmode STDOUT;
my ($seen, $row) = ('', 1);
while (sysread(STDIN, my $chunk, 4096)) {
    $seen .= $chunk;
    while ($seen =~ /\e\[(\d*)(?:;\d+)?H|\e\[\??6n/g) {
        if (defined $1) { $row = $1 eq '' ? 1 : $1 } else { print "\e[${row};5R" }
    }
    my $cut = rindex($seen, "\e"); # an unfinished sequence waits for the next read
    $seen = $cut >= 0 && substr($seen, $cut) !~ /^\e\[\??[\d;]*[A-Za-z]/ ? substr($seen, $cut) : '';
}
PERL
t pipe-pane -IO -t main "perl '$WORK/plain_answer.pl'"
start_test plain-answer
sleep 0.5
lacks "Last key:" || fail "plain-answer: the answer came as a key: $(screen | grep -o 'Last key: [0-9A-F]*')"
keys e
wait_for "Last key: 1265"
keys Escape
check_given_back plain-answer
t pipe-pane -t main

# Too small, then large enough again.
start_test small
t resize-window -t main -x 70 -y 20
wait_for "needs a terminal of at least 80 x 25; this one is 70 x 20" &&
    { screen | grep -qF -- "-V24" || fail "the notice does not mention -V24"; }
t resize-window -t main -x 100 -y 30
wait_for "Diamond:░♦"
screen | grep -qF "needs a terminal" && fail "the notice stayed after the resize"
keys Escape
check_given_back small

# Too small, and the user leaves with Ctrl+C, the one key the notice offers.
start_test small-quit
t resize-window -t main -x 70 -y 20
wait_for "Ctrl+C ends MRVNCFG" && keys C-c
check_given_back small-quit
[ "$(cat "$WORK/status-small-quit" 2>/dev/null)" = 1 ] || fail "small-quit: exit status is not 1"
t resize-window -t main -x 100 -y 30

all_passed terminal_restore
