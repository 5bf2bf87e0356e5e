#!/bin/bash
# A new user's first session with the real program in a private tmux server:
# start without arguments, dismiss the title, read the main screen, save a
# new file through the prompt, load it again on the command line, change
# the banner, meet the exit question, save and leave. Then the larger and
# smaller layouts (-V50 on 50 rows; 24 rows with and without -V24). After every run the
# shell must have its screen and terminal settings back.
set -u
. "$(dirname "$0")/lib/tmux_harness.sh"

# The SGR colours a cell is drawn with: the escapes tmux puts before it.
colours_before() {
    t capture-pane -p -e -t main | sed -n "$(($1 + 1))p" | grep -qF -- "$2"
}

# Month and day names as the status window writes them; July is Jly.
expected_date() {
    local month
    month=$(date +%m)
    month=$(echo "Jan Feb Mar Apr May Jun Jly Aug Sep Oct Nov Dec" | cut -d' ' -f"$((10#$month))")
    printf ' %s %s %d/%s' "$(LC_ALL=C date +%a)" "$month" "$(date +%-d)" "$(date +%y)"
}

start_shell

# ---- first start, no arguments ---------------------------------------------
run_program first
wait_for "MRVNCFG Version 1.1" || exit 1
[ "$(alternate_on)" = 1 ] || fail "not on the alternate screen"
keys Space
wait_at 0 28 " Morvane Configuration " || exit 1

# The frame, the bullets inside it and the texts on it.
wait_at 24 55 " F1 for HELP "
[ "$(text_at 0 0 1)$(text_at 0 79 1)$(text_at 24 0 1)$(text_at 24 79 1)" = "┌┐└┘" ] ||
    fail "frame corners: $(text_at 0 0 1)$(text_at 0 79 1)$(text_at 24 0 1)$(text_at 24 79 1)"
[ "$(text_at 12 0 4)" = "│•••" ] || fail "row 12 starts '$(text_at 12 0 4)'"
[ "$(text_at 20 78 2)" = "•│" ] || fail "row 20 ends '$(text_at 20 78 2)'"
# The status window at (2, 58), 5 x 18, double lines, date, time and no file.
[ "$(text_at 2 58 18)" = "╔════════════════╗" ] || fail "status top '$(text_at 2 58 18)'"
[ "$(text_at 6 58 18)" = "╚════════════════╝" ] || fail "status bottom '$(text_at 6 58 18)'"
[ "$(text_at 5 58 18)" = "║   ----------   ║" ] || fail "no-file line '$(text_at 5 58 18)'"
date_line=$(text_at 3 60 15 | sed 's/ *$//')
[ "$date_line" = "$(expected_date)" ] || fail "date line '$date_line', wanted '$(expected_date) '"
[[ "$(text_at 4 58 18)" =~ ^║\ \ \ \ [0-2][0-9]:[0-5][0-9]:[0-5][0-9]\ \ \ \ ║$ ]] ||
    fail "time line '$(text_at 4 58 18)'"
# The clock runs: within three seconds the time line changes.
first_time=$(text_at 4 63 8)
for _ in $(seq 30); do
    [ "$(text_at 4 63 8)" != "$first_time" ] && break
    sleep 0.1
done
[ "$(text_at 4 63 8)" != "$first_time" ] || fail "the clock stands at $first_time"
# Colours: bright white on blue for the frame and its texts; the status
# window's frame and fill in its own colours (bright blue, blue on grey).
colours_before 0 $'\e[97m\e[44m┌' || fail "frame not bright white on blue"
colours_before 2 $'\e[94m\e[47m╔' || fail "status frame not bright blue on grey"
colours_before 5 $'\e[47m║' && colours_before 5 $'\e[34m----------' ||
    fail "status fill not blue on grey"

# Left is no key of the main menu: its tone rings the terminal's bell.
t set -g bell-action any
t set-hook -g alert-bell "run-shell 'echo bell >> $WORK/bells'"
keys Left
for _ in $(seq 50); do
    [ -s "$WORK/bells" ] && break
    sleep 0.1
done
[ -s "$WORK/bells" ] || fail "Left in the main menu rang no bell"

# Save to a new file through the prompt: the whole default configuration.
keys s
wait_for "Config Filename" || exit 1
keys "new.cfg" Enter
wait_at 5 58 "║     NEW.CFG    ║" || exit 1
[ "$(wc -c <"$WORK/new.cfg" 2>/dev/null)" = 6117 ] || fail "new.cfg holds $(wc -c <"$WORK/new.cfg" 2>/dev/null) bytes"
# No changes: Esc ends without a question.
keys Escape
check_given_back first

# ---- the saved file loads back on the command line -------------------------
run_program second new.cfg
wait_for "MRVNCFG Version 1.1" || exit 1
keys Space
wait_at 5 58 "║     NEW.CFG    ║" || exit 1
# Change the banner: Configure, mvn Banner, clear the old text, type a new one.
keys c
wait_for "command line Parameters" || exit 1
keys b
wait_for "MVN Banner String" || exit 1
keys -N 20 DC
wait_gone "The Quarvel Hennick"
keys "Hello world" Enter
wait_gone "MVN Banner String"
keys Escape
wait_gone "command line Parameters"
# Leaving now asks first; "Save changes and exit" offers the file's name.
keys Escape
wait_for "Changes made and not saved" || exit 1
keys Enter
wait_for "Config Filename" || exit 1
wait_for "NEW.CFG"
keys Enter
check_given_back second
# Names are matched without regard to case, as on DOS; the file saved under
# the name the status window shows may come out in upper case.
saved=$WORK/$(ls "$WORK" | grep -ix 'new.cfg' | head -1)
grep -qa "Hello world" "$saved" || fail "the new banner was not saved: $(ls "$WORK")"
grep -qa "The Quarvel Hennick" "$saved" && fail "the old banner is still in the file"
backup=$WORK/$(ls "$WORK" | grep -ix 'new.bak' | head -1)
[ "$(wc -c <"$backup" 2>/dev/null)" = 6117 ] || fail "no backup of the previous file: $(ls "$WORK")"

# ---- a file of unknown records: the fatal report --------------------------
# The title first, then the report over it; after "Abort" the terminal is
# given back and the program ends with exit code 13.
printf '\x80\x03\x00\x94\x01\x00\x99\x00\x00\xff\x00\x00' >"$WORK/broken.cfg"
keys clear Enter
run_program fatal broken.cfg
wait_for "MRVNCFG Version 1.1" || exit 1
keys Space
wait_for "Cfg file format error" || exit 1
screen | grep -qF "Abort" || fail "the fatal report offers no Abort"
keys Enter
check_given_back fatal
wait_for "END-fatal exit 13"

# ---- 50 lines ---------------------------------------------------------------
t resize-window -t main -x 80 -y 50
keys clear Enter
run_program tall -V50
wait_for "MRVNCFG Version 1.1" || exit 1
keys Space
wait_at 49 55 " F1 for HELP " || exit 1
[ "$(text_at 49 0 1)$(text_at 49 79 1)" = "└┘" ] || fail "50 lines: bottom corners"
[ "$(text_at 48 0 2)" = "│•" ] || fail "50 lines: row 48 '$(text_at 48 0 2)'"
keys Escape
check_given_back tall

# ---- 24 lines: as the terminal is, and with -V24 -----------------------------
t resize-window -t main -x 80 -y 24
# Without -V24 the program lays out the rows it finds at the start, and
# tmux hands the pane its new size only some events later.
pane_is_24_rows() { keys "clear; stty size" Enter; sleep 0.1; shows "24 80"; }
poll pane_is_24_rows || give_up "the pane never became 24 rows high"
for option in "" -V24; do
    tag=short${option}
    keys clear Enter
    run_program "$tag" $option
    wait_for "MRVNCFG Version 1.1" || exit 1
    keys Space
    wait_at 23 55 " F1 for HELP " || exit 1
    [ "$(text_at 23 0 1)$(text_at 23 79 1)" = "└┘" ] || fail "$tag: bottom corners"
    wait_at 0 28 " Morvane Configuration "
    keys Escape
    check_given_back "$tag"
done

all_passed "editor session"
