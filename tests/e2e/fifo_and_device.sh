#!/bin/bash
# The real program meets files that are no configuration: started on a FIFO
# that nobody writes to, it says "Unable to open" instead of hanging in
# open(); a device given at the Load prompt is refused the same way, and the
# program goes on and ends normally.
set -u
. "$(dirname "$0")/lib/tmux_harness.sh"

mkfifo "$WORK/PIPE.CFG"
start_shell
run_program files PIPE
# The start-up load's report comes over the title.
wait_for "MRVNCFG Version 1.1" || exit 1
keys Space
wait_for "Unable to open PIPE.CFG" || exit 1
keys Enter
wait_for "Morvane Configuration" || exit 1
keys l
wait_for "Config Filename" || exit 1
keys "/dev/zero." Enter
wait_for "Unable to open /dev/zero." || exit 1
keys Enter
wait_for "Config Filename" || exit 1
keys Escape
keys Escape
wait_for "END-files exit 0"
all_passed "fifo and device"
