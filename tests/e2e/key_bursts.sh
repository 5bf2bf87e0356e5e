#!/bin/bash
# Bursts of refused keys in a real terminal: 300 x Left at the main menu
# (each one a refused-move tone) and a 1,000-character paste into the Save
# prompt, whose field holds 77. Every key of a burst is answered, and the
# key sent after the burst acts at once rather than after minutes of
# queued tones. The times are printed for the record; the check only waits
# as long as any other step of these scripts does.
set -u
# Fine polls: the times printed are measured by them.
POLL_STEP=0.01
POLL_TRIES=1000
. "$(dirname "$0")/lib/tmux_harness.sh"

now_ms() { date +%s%3N; }
# Polls for a text; prints the milliseconds since $1 when found.
wait_for_since() {
    poll shows "$2" || return 1
    echo $(($(now_ms) - $1))
}

start_bare
wait_for_since "$(now_ms)" "MRVNCFG Version 1.1" >/dev/null || give_up "no title"
keys Space
wait_for_since "$(now_ms)" " F1 for HELP " >/dev/null || give_up "no main screen"

# 300 refused moves, then s: the Save prompt must follow at once.
start=$(now_ms)
keys -N 300 Left
keys s
ms=$(wait_for_since "$start" "Config Filename") || give_up "300 x Left: the Save prompt did not come"
echo "300 x Left at the main menu, then s: prompt after $ms ms"

# A paste of 1,000 characters into the prompt: the first 77 stay, the rest
# are refused; Esc after it closes the prompt at once.
text=$(printf 'abcdefghij%.0s' $(seq 100))
t set-buffer -b burst "$text"
start=$(now_ms)
t paste-buffer -b burst -t main
keys Escape
poll lacks "Config Filename" || give_up "1,000-character paste: Esc did not close the prompt"
echo "1,000-character paste into the Save prompt, then Esc: closed after $(($(now_ms) - start)) ms"

# The paste is typed, not dropped as typed ahead: the field shows it.
keys s
wait_for_since "$(now_ms)" "Config Filename" >/dev/null || give_up "no Save prompt"
t paste-buffer -b burst -t main
wait_for_since "$(now_ms)" "│abcdefghijabcdefghijabcd" >/dev/null || give_up "the paste is not in the field"
keys Escape
poll lacks "Config Filename" || give_up "Esc did not close the prompt"
all_passed "key bursts"
