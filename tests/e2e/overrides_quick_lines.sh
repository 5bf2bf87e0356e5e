#!/bin/bash
# A new user's session with the command overrides and the quick lines, on
# the real program in a private tmux server: insert an override for
# edit.com that never swaps, save, leave, start again on that file and find
# it in the list; then add a quick line and delete it again.
set -u
. "$(dirname "$0")/lib/tmux_harness.sh"

start_shell

# ---- insert an override and save it ----------------------------------------
run_program first
wait_for "MRVNCFG Version 1.1" || exit 1
keys Space
wait_at 0 28 " Morvane Configuration " || exit 1
keys c
wait_for "command Overrides" || exit 1
# The list two rows below the topic menu's bar, column 15; cls comes first.
keys o
wait_at 9 16 "cls" || exit 1
# Insert before it: the operations menu, then the entry menu of a new entry.
keys Enter
wait_for "Paste before" || exit 1
keys i
wait_for "Cancel changes" || exit 1
keys p
wait_for "Program" || exit 1
keys "edit.com" Enter
# Flags, "sWap out MVN", "Never swap"; Esc leaves the flag menu, then Esc
# keeps the entry.
keys f
wait_for "sWap out MVN" || exit 1
keys w
wait_for "Never swap" || exit 1
keys n
wait_gone "Never swap"
keys Escape
wait_gone "sWap out MVN"
keys Escape
wait_at 9 16 "edit.com" || exit 1
wait_at 10 16 "cls"
keys Escape
wait_gone "edit.com"
keys Escape
wait_gone "command Overrides"
keys s
wait_for "Config Filename" || exit 1
keys "ovr.cfg" Enter
wait_at 5 58 "║     OVR.CFG    ║" || exit 1
keys Escape
wait_for "END-first exit" || exit 1
saved=$WORK/$(ls "$WORK" | grep -ix 'ovr.cfg' | head -1)
LC_ALL=C grep -qaP '\x01\x44\x02\x00edit\.com\x00' "$saved" ||
    fail "the override is not in the file with the word 0x24401"

# ---- start again on that file: the override is there ----------------------
keys clear Enter
run_program second ovr.cfg
wait_for "MRVNCFG Version 1.1" || exit 1
keys Space
wait_at 5 58 "║     OVR.CFG    ║" || exit 1
keys c
wait_for "command Overrides" || exit 1
keys o
wait_at 9 16 "edit.com" || exit 1
# Its flags: "sWap out MVN" holds "Never swap" (the bar starts on it).
keys Enter
wait_for "Paste before" || exit 1
keys e f w
wait_for "Never swap" || exit 1
# One Esc at a time: two in one burst would arrive as Alt+Esc.
keys Escape
wait_gone "Never swap"
keys Escape
wait_gone "sWap out MVN"
keys c
wait_gone "Cancel changes"
keys Escape
wait_gone "edit.com"

# ---- a quick line added and deleted again -----------------------------------
# The block is empty, so the entry editor comes at once.
keys q
wait_for "Quick Character/Command Line" || exit 1
keys A Down "cd \\" F10
wait_gone "Quick Character/Command Line"
# The topic menu's bar is on "Quick lines" now, so the list opens below it.
keys q
wait_at 15 16 'A  cd \' || exit 1
keys Enter
wait_for "Delete" || exit 1
keys d
wait_gone 'A  cd \'
wait_for "command line Parameters"
# Leaving asks, since the quick line came and went; leave without saving.
keys Escape
wait_gone "command line Parameters"
keys Escape
wait_for "Changes made and not saved" || exit 1
keys Down Enter
wait_for "END-second exit" || exit 1
LC_ALL=C grep -qaP '\x01\x44\x02\x00edit\.com\x00' "$saved" || fail "the saved file changed"

all_passed "overrides and quick lines session"
