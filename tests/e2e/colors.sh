#!/bin/bash
# The colour editor on the real terminal: the simulated shell screen in the
# default Color table's colours (16 colours, then 24-bit with the VGA
# palette, then the monochrome display), the flashing mark as blinking text,
# the status clock standing still while the sample covers it and running
# again after, and the screen and cursor exactly back when the editor ends.
set -u
WAIT_GIVES_UP=1
. "$(dirname "$0")/lib/tmux_harness.sh"

# "char fg bg blink" of one cell.
cell() { cells | awk -F'\t' -v r="$1" -v c="$2" '$1 == r && $2 == c { print $3 " " $4 }'; }
# The colours of a cell holding text: "fg bg".
expect_cell() {
    local row=$1 col=$2 want=$3 what=$4 got
    got=$(cell "$row" "$col")
    [ "$(echo "$got" | cut -d' ' -f2,3)" = "$want" ] || fail "$what at ($row,$col): '$got', wanted '$want'"
}
# The background of a blank cell (its foreground cannot be seen).
expect_blank() {
    local got
    got=$(cells | awk -F'\t' -v r="$1" -v c="$2" '$1 == r && $2 == c { split($4, s, " "); print $3 s[2] }')
    [ "$got" = " $3" ] || fail "$4 at ($1,$2): '$got', wanted a blank on $3"
}
# Polls until a shell test, evaluated afresh each time, holds.
poll_test() { poll eval "[ $1 ]"; }

# What can be seen, with the status window's time left out: each cell's
# character and colours, a blank with its background alone (its foreground
# cannot be seen, and the writer does not send it).
picture() {
    cells | awk -F'\t' '!($1 == 4 && $2 >= 63 && $2 <= 70) {
        if ($3 == " ") { split($4, c, " "); print $1, $2, "blank", c[2] } else print }'
}

start_shell

# start <tag> <options>: the program through to the topic menu.
start() {
    keys clear Enter
    run_program "$@"
    wait_for "Press any key"
    key Space "F1 for HELP"
    key C "command line Parameters"
}
# Back out of the topic menu and the main menu; the program ends well and
# the terminal is as it was.
finish() {
    keys Escape
    wait_gone "command line Parameters"
    keys Escape
    if poll shows "Changes made and not saved"; then
        keys Down Enter # Ignore changes and exit
    fi
    check_given_back "$1"
    wait_for "END-$1 exit 0"
}

# ---- 16 colours ---------------------------------------------------------------
start 16
# The bar on "select Colors" first: the topic menu keeps it there afterwards.
keys Down
sleep 0.3
settle
before=$(picture)
before_cursor=$(cursor)
key Enter "Sample Color Table"
settle
# The default Color table, region by region (sample window at row 1, col 44).
expect_blank 2 45 44 "C: directory background"
expect_cell 3 46 "93 44" "A: Directory Box, yellow on blue"
expect_cell 4 49 "97 44" "B: Dir Box - Selected, white on blue"
expect_cell 5 48 "37 44" "C: normal .fil"
expect_cell 6 48 "97 44" "D: cursor .fil"
expect_cell 7 48 "96 44" "E: selected.fil, light cyan on blue"
expect_cell 8 48 "93 44" "F: curs-sel.fil"
expect_cell 10 47 "97 47" "G: Cmd>, white on grey"
expect_cell 10 56 "30 47" "H: Entered text, black on grey"
expect_cell 13 48 "31 47" "I: Menu Box, red on grey"
expect_cell 14 47 "30 47" "J: Normal entry"
expect_cell 14 51 "97 47" "J's hot N in the select-char colour"
expect_cell 15 47 "97 41" "K: Selected entry, white on red"
expect_cell 15 51 "97 47" "K's hot S in the select-char colour"
expect_cell 16 47 "97 47" "L: Select Char"
expect_cell 19 48 "94 47" "M: Help Box, light blue on grey"
expect_cell 20 47 "34 47" "N: Help text, blue on grey"
[ "$(cell 3 48 | cut -d' ' -f4)" = 0 ] || fail "a mark shows in the menu"

# The clock stands still under the sample: the label over the status
# window's time line stays as it is for more than two seconds.
covered=$(text_at 4 44 34)
sleep 2.5
[ "$(text_at 4 44 34)" = "$covered" ] || fail "the status clock drew over the sample: '$(text_at 4 44 34)'"

# Change colors: the mark on region A blinks, its letter a diamond.
key C "for background color"
poll_test '"$(text_at 3 48 3)" = "[♦]"' || fail "no mark on A: '$(text_at 3 48 3)'"
for col in 48 49 50; do
    [ "$(cell 3 $col)" = "$(text_at 3 $col 1) 93 44 1" ] || fail "mark cell $col: '$(cell 3 $col)'"
done
[ "$(cell 3 52 | cut -d' ' -f4)" = 0 ] || fail "the label blinks beyond the mark"
# Right on A: the box turns white (0x1F); the mark moves with Down.
keys Right
poll_test '"$(cell 3 46)" = "┌ 97 44 0"' || fail "Right did not turn A white: '$(cell 3 46)'"
# Ctrl+Right steps the background: white on green (0x2F).
keys C-Right
poll_test '"$(cell 3 46)" = "┌ 97 42 0"' || fail "Ctrl+Right did not turn A's background green: '$(cell 3 46)'"
keys Down
poll_test '"$(text_at 4 49 3)" = "[♦]"' || fail "the mark did not move to B"
[ "$(text_at 3 48 3)" = "[A]" ] || fail "A keeps a mark: '$(text_at 3 48 3)'"
# Back with Enter and caNcel: the editor ends, the screen and cursor as before.
keys Enter
wait_gone "for background color"
keys N
wait_gone "Sample Color Table"
settle
[ "$(picture)" = "$before" ] ||
    fail "the screen differs after the editor: $(diff <(echo "$before") <(picture) | cat -v | head -6)"
[ "$(cursor)" = "$before_cursor" ] || fail "cursor $(cursor), was $before_cursor"
# The clock runs again.
first=$(text_at 4 63 8)
[[ "$first" =~ ^[0-2][0-9]:[0-5][0-9]:[0-5][0-9]$ ]] || fail "no time shown after the editor: '$first'"
poll_test '"$(text_at 4 63 8)" != "$first"' || fail "the clock stands at $first after the editor"
finish 16

# ---- 24-bit colour: the exact VGA palette, brown included ---------------------
keys "export COLORTERM=truecolor" Enter
start truecolor
key C "Sample Color Table"
settle
expect_cell 3 46 "38:2:255,255,85 48:2:0,0,170" "A in 24-bit"
expect_cell 13 48 "38:2:170,0,0 48:2:170,170,170" "I in 24-bit"
key C "for background color"
# Eight Lefts take A (0x1E) down to brown on blue (0x16).
for _ in 1 2 3 4 5 6 7 8; do keys Left; done
poll_test '"$(cell 3 46)" = "┌ 38:2:170,85,0 48:2:0,0,170 0"' || fail "brown in 24-bit: '$(cell 3 46)'"
[ "$(cell 3 49)" = "♦ 38:2:170,85,0 48:2:0,0,170 1" ] || fail "mark in 24-bit: '$(cell 3 49)'"
keys Escape
wait_gone "for background color"
keys N
wait_gone "Sample Color Table"
finish truecolor
keys "unset COLORTERM" Enter

# ---- the monochrome display, B&W table ------------------------------------------
start mono -Vm -Cm
key C "Sample B&W Table"
key C "for background color"
settle
# B&W region A is 0x07: normal text; its mark blinks.
[ "$(cell 3 49 | cut -d' ' -f1,4)" = "♦ 1" ] || fail "mono mark: '$(cell 3 49)'"
keys Escape
wait_gone "for background color"
keys N
wait_gone "Sample B&W Table"
finish mono

all_passed colours
