#!/bin/bash
# F1 on the real terminal: the main menu, the Load prompt and a sort-order
# editor each show their own help topic, the viewer scrolls with PgDn, End
# and Home, and Esc gives back exactly the screen, colours and cursor that
# were there before.
#
# The program drops keys typed ahead of a screen, so every key waits for its
# visible effect before the next one goes. The status window's running clock
# is the only part of the picture allowed to change meanwhile.
set -u
WAIT_GIVES_UP=1
. "$(dirname "$0")/lib/tmux_harness.sh"

# What can be seen: every cell as its character and colours, with the status
# window's date and time masked. A blank's foreground cannot be seen (the
# terminal front end does not send it), so a blank keeps only its background
# and underline.
picture() {
    cells sed -E 's#[0-9]{2}:[0-9]{2}:[0-9]{2}#hh:mm:ss#; s#[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9]/[0-9]+#date#' |
        awk -F'\t' '{
            split($4, colours, " ")
            if ($3 == " " && substr($5, 2, 1) == 0) print $1, $2, "blank", colours[2], substr($5, 3, 1)
            else print
        }'
}
cursor_differs() { [ "$(cursor)" != "$1" ]; }
wait_change() { poll picture_differs "$1" || give_up "$2: the screen did not change"; }
# F1 shows `title` on the frame of the help window; Esc brings back the
# same picture and cursor. The help window of topics longer than the window
# is also scrolled (PgDn, End, Home) when `scroll` is given.
check_help() {
    local name=$1 title=$2 scroll=${3:-}
    settle
    local before before_cursor
    before=$(picture)
    before_cursor=$(cursor)
    keys F1
    wait_for "┌──── HELP : $title─"
    settle
    if [ -n "$scroll" ]; then
        check_scrolling "$name"
    fi
    keys Escape
    wait_gone " HELP : "
    settle
    local after
    after=$(picture)
    [ "$after" = "$before" ] ||
        fail "$name: the screen differs after the help: $(diff <(echo "$before") <(echo "$after") | cat -v | head -8)"
    [ "$(cursor)" = "$before_cursor" ] ||
        fail "$name: cursor $(cursor), was $before_cursor"
}

# The text row just below the help window's top edge.
first_help_line() { screen | grep -A1 -F " HELP : " | sed -n 2p | awk -F'│' '{ print $3 }'; }
# The text row just above its bottom edge.
last_help_line() { screen | grep -B1 -E '└─+┘' | sed -n 1p | awk -F'│' '{ print $3 }'; }

check_scrolling() {
    local name=$1 page1 line1
    page1=$(picture)
    line1=$(first_help_line)
    keys PageDown
    wait_change "$page1" "$name: PgDn"
    [ "$(first_help_line)" != "$line1" ] || fail "$name: PgDn did not move the text"
    local page2
    page2=$(picture)
    keys End
    wait_change "$page2" "$name: End"
    settle
    # The last page is full: its last row holds the topic's last line.
    last_help_line | grep -q '[^ ]' || fail "$name: End left the last row blank"
    local last
    last=$(picture)
    keys Home
    wait_change "$last" "$name: Home"
    settle
    [ "$(picture)" = "$page1" ] || fail "$name: Home did not bring back the first page"
}

start_shell
run_program main

wait_for "Press any key"
key Space "F1 for HELP"
wait_for "Load configuration file"

# The main menu, with scrolling through its long topic.
check_help "main menu" "MRVNCFG Main Menu" scroll

# The Load prompt, with a name half typed and the cursor inside it.
key L "Config Filename"
for typed in a ab abc abcd; do
    key "${typed: -1}" "│$typed "
done
prompt_cursor=$(cursor)
keys Left
poll cursor_differs "$prompt_cursor" || give_up "Left did not move the prompt's cursor"
check_help "load prompt" "Load Configuration File"
key Escape "│Configure " # the prompt is closed: the menu shows in full

# The sort-order editor: Configure, Sort order formats, the first slot,
# the cursor moved onto the second line.
key C "command line Parameters"
key S "dOs order"
key Enter "Sort Description and Format"
editor_cursor=$(cursor)
keys Down
poll cursor_differs "$editor_cursor" || give_up "Down did not move the editor's cursor"
check_help "sort editor" "Set Sort Order"

# Back out level by level; with nothing changed the program simply ends.
key Escape "Reverse-date-name"
wait_gone "Sort Description and Format"
keys Escape
wait_gone "Reverse-date-name"
keys Escape
wait_gone "command line Parameters"
keys Escape
wait_for "END-main exit 0"
[ "$(alternate_on)" = 0 ] || fail "still on the alternate screen"

all_passed help
