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
BIN=${1:?usage: help.sh path/to/mrvncfg}
BIN=$(readlink -f "$BIN")

SERVER=mrvn-f1-$$
WORK=$(mktemp -d)
FAILS=0
cleanup() {
    tmux -L "$SERVER" kill-server 2>/dev/null
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$SERVER" # the server leaves its socket behind
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 2' INT TERM HUP

t() { tmux -L "$SERVER" "$@"; }
fail() { echo "FAIL: $*"; FAILS=$((FAILS + 1)); }
screen_text() { t capture-pane -p -t main; }
# What can be seen: every cell as its character and colours, with the status
# window's date and time masked. A blank's foreground cannot be seen (the
# terminal front end does not send it), so a blank keeps only its background
# and underline.
picture() {
    t capture-pane -p -e -t main |
        sed -E 's#[0-9]{2}:[0-9]{2}:[0-9]{2}#hh:mm:ss#; s#[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9]/[0-9]+#date#' |
        perl -CS -ne '
            BEGIN { %a = (fg => 39, bg => 49, b => 0, u => 0, k => 0, r => 0) }
            chomp;
            my $out = "";
            while (length) {
                if (s/^\e\[([0-9;:]*)m//) {
                    my @p = split /[;:]/, ($1 eq "" ? "0" : $1);
                    while (@p) {
                        my $n = shift @p;
                        if ($n == 0) { %a = (fg => 39, bg => 49, b => 0, u => 0, k => 0, r => 0) }
                        elsif ($n == 1) { $a{b} = 1 } elsif ($n == 22) { $a{b} = 0 }
                        elsif ($n == 4) { $a{u} = 1 } elsif ($n == 24) { $a{u} = 0 }
                        elsif ($n == 5) { $a{k} = 1 } elsif ($n == 25) { $a{k} = 0 }
                        elsif ($n == 7) { $a{r} = 1 } elsif ($n == 27) { $a{r} = 0 }
                        elsif ($n == 38 || $n == 48) {
                            my $m = shift @p;
                            my $v = join ",", $m == 5 ? splice(@p, 0, 1) : splice(@p, 0, 3);
                            $a{$n == 38 ? "fg" : "bg"} = "$n:$v";
                        }
                        elsif (($n >= 30 && $n <= 39) || ($n >= 90 && $n <= 97)) { $a{fg} = $n }
                        elsif (($n >= 40 && $n <= 49) || ($n >= 100 && $n <= 107)) { $a{bg} = $n }
                    }
                } elsif (s/^\e[^a-zA-Z]*[a-zA-Z]//) {
                } else {
                    s/^(.)//;
                    my $c = $1;
                    $out .= ($c eq " " && !$a{u})
                        ? " [$a{bg}$a{r}]"
                        : "$c\[$a{fg},$a{bg},$a{b}$a{u}$a{k}$a{r}]";
                }
            }
            print "$out\n";'
}
# The cursor: whether it shows, and where when it does.
cursor() {
    local c
    c=$(t display -p -t main '#{cursor_flag} #{cursor_x},#{cursor_y}')
    [ "${c%% *}" = 1 ] && echo "$c" || echo 0
}

# Polls every 50 ms for up to 10 s (the tests may run beside others).
poll() {
    local _
    for _ in $(seq 200); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}
# A step that never comes ends the run: the steps after it would only wait
# in vain too.
give_up() {
    fail "$*"
    screen_text
    echo "$FAILS check(s) failed"
    exit 1
}
shows() { screen_text | grep -qF -- "$1"; }
lacks() { ! shows "$1"; }
wait_for() { poll shows "$1" || give_up "waited in vain for '$1'"; }
wait_gone() { poll lacks "$1" || give_up "'$1' stayed on the screen"; }
picture_differs() { [ "$(picture)" != "$1" ]; }
cursor_differs() { [ "$(cursor)" != "$1" ]; }
wait_change() { poll picture_differs "$1" || give_up "$2: the screen did not change"; }
# Two equal pictures in a row: the frame being drawn is complete.
settled() {
    local a
    a=$(picture)
    sleep 0.05
    [ "$a" = "$(picture)" ]
}
settle() { poll settled || give_up "the screen never settled"; }

# A key, then the text that shows it has been taken.
key() {
    t send-keys -t main "$1"
    wait_for "$2"
}

# F1 shows `title` on the frame of the help window; Esc brings back the
# same picture and cursor. The help window of topics longer than the window
# is also scrolled (PgDn, End, Home) when `scroll` is given.
check_help() {
    local name=$1 title=$2 scroll=${3:-}
    settle
    local before before_cursor
    before=$(picture)
    before_cursor=$(cursor)
    t send-keys -t main F1
    wait_for "┌──── HELP : $title─"
    settle
    if [ -n "$scroll" ]; then
        check_scrolling "$name"
    fi
    t send-keys -t main Escape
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
first_help_line() { screen_text | grep -A1 -F " HELP : " | sed -n 2p | awk -F'│' '{ print $3 }'; }
# The text row just above its bottom edge.
last_help_line() { screen_text | grep -B1 -E '└─+┘' | sed -n 1p | awk -F'│' '{ print $3 }'; }

check_scrolling() {
    local name=$1 page1 line1
    page1=$(picture)
    line1=$(first_help_line)
    t send-keys -t main PageDown
    wait_change "$page1" "$name: PgDn"
    [ "$(first_help_line)" != "$line1" ] || fail "$name: PgDn did not move the text"
    local page2
    page2=$(picture)
    t send-keys -t main End
    wait_change "$page2" "$name: End"
    settle
    # The last page is full: its last row holds the topic's last line.
    last_help_line | grep -q '[^ ]' || fail "$name: End left the last row blank"
    local last
    last=$(picture)
    t send-keys -t main Home
    wait_change "$last" "$name: Home"
    settle
    [ "$(picture)" = "$page1" ] || fail "$name: Home did not bring back the first page"
}

t -f /dev/null new-session -d -s main -x 80 -y 25 \
    "env -i PATH=$PATH TERM=tmux-256color HOME=$WORK bash --norc --noprofile" || exit 1
t set -s escape-time 0
t send-keys -t main "PS1='$ '; cd $WORK" Enter
t send-keys -t main "'$BIN'; echo END-\$?" Enter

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
t send-keys -t main Left
poll cursor_differs "$prompt_cursor" || give_up "Left did not move the prompt's cursor"
check_help "load prompt" "Load Configuration File"
key Escape "│Configure " # the prompt is closed: the menu shows in full

# The sort-order editor: Configure, Sort order formats, the first slot,
# the cursor moved onto the second line.
key C "command line Parameters"
key S "dOs order"
key Enter "Sort Description and Format"
editor_cursor=$(cursor)
t send-keys -t main Down
poll cursor_differs "$editor_cursor" || give_up "Down did not move the editor's cursor"
check_help "sort editor" "Set Sort Order"

# Back out level by level; with nothing changed the program simply ends.
key Escape "Reverse-date-name"
wait_gone "Sort Description and Format"
t send-keys -t main Escape
wait_gone "Reverse-date-name"
t send-keys -t main Escape
wait_gone "command line Parameters"
t send-keys -t main Escape
wait_for "END-0"
[ "$(t display -p -t main '#{alternate_on}')" = 0 ] || fail "still on the alternate screen"

if [ "$FAILS" -ne 0 ]; then
    echo "$FAILS check(s) failed"
    exit 1
fi
echo "help: all checks passed"
