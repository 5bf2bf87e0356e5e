# What every terminal script shares: the program named by the script's first
# argument, a private tmux server whose one session "main" is the terminal,
# a work directory removed at the end, the pane read as text, polling for
# what it shows, and the checks that the terminal is given back.
#
# Sourced, not run: it lives below tests/e2e/ so that it is no test of its
# own. A script may set, before sourcing it:
#   WAIT_GIVES_UP=1  a wait in vain ends the run (later steps would only wait
#                    in vain too); otherwise it counts as one failed check
#   POLL_STEP, POLL_TRIES  how often and how long polls look (10 s at most
#                    by default: the machine may be busy)
# KEEP_WORK=1 in the environment keeps the work directory for a look after.

BIN=$(readlink -f "${1:?usage: $(basename "$0") path/to/mrvncfg}")
export LC_ALL=C.UTF-8 # substrings of captured lines count characters, not bytes

SERVER=mrvn-$(basename "$0" .sh)-$$
SOCKET=${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$SERVER
WORK=$(mktemp -d)
FAILS=0
POLL_STEP=${POLL_STEP:-0.05}
POLL_TRIES=${POLL_TRIES:-200}

t() { tmux -L "$SERVER" -f /dev/null "$@"; }
cleanup() {
    t kill-server 2>/dev/null
    rm -f "$SOCKET" # tmux leaves it behind
    [ -n "${KEEP_WORK:-}" ] && echo "kept $WORK" || rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 2' INT TERM HUP

# ---- results ------------------------------------------------------------------
fail() {
    echo "FAIL: $*"
    FAILS=$((FAILS + 1))
}
# A step the rest cannot go on from: the run ends here, with the pane shown.
give_up() {
    fail "$*"
    screen
    echo "$FAILS check(s) failed"
    exit 1
}
# The script's last line: its exit status says whether every check held.
all_passed() {
    if [ "$FAILS" -ne 0 ]; then
        echo "$FAILS check(s) failed"
        exit 1
    fi
    echo "$1: all checks passed"
}

# ---- the pane -------------------------------------------------------------------
screen() { t capture-pane -p -t main; }
# Line r (0-based) of the pane, and the characters from column c.
row_of() { screen | sed -n "$(($1 + 1))p"; }
text_at() {
    local line
    line=$(row_of "$1")
    printf '%s' "${line:$2:$3}"
}
keys() { t send-keys -t main "$@"; }
alternate_on() { t display -p -t main '#{alternate_on}'; }
# Where the cursor is when it shows; 0 when it is hidden.
cursor() {
    local c
    c=$(t display -p -t main '#{cursor_flag} #{cursor_x},#{cursor_y}')
    [ "${c%% *}" = 1 ] && echo "$c" || echo 0
}
# The program the pane's shell is running.
program_pid() {
    ps -o pid= --ppid "$(t display -p -t main '#{pane_pid}')" | tr -d ' ' | head -1
}
# signal_program <SIG> <tag>: sends the signal to that program; a failed
# check under <tag> when there is none.
signal_program() {
    local pid
    pid=$(program_pid)
    if [ -n "$pid" ]; then kill -"$1" "$pid"; else fail "$2: no program to signal"; fi
}

# Every cell of the pane as "row<TAB>col<TAB>char<TAB>fg bg blink<TAB>bold
# underline reverse" (the last three as one word of 0s and 1s), from the SGR
# that tmux puts before it. Colours as SGR wrote them: 30-37, 90-97, 40-47
# and 100-107, or 38:2:r,g,b and 48:2:r,g,b (38:5:n from the 256 palette);
# 39 and 49 for the terminal's defaults. Arguments, when given, are a filter
# the captured text goes through first.
cells() {
    t capture-pane -p -e -t main | "${@:-cat}" | perl -CS -ne '
        BEGIN { $row = 0; %reset = (fg => 39, bg => 49, k => 0, b => 0, u => 0, r => 0); %a = %reset }
        chomp;
        my $col = 0;
        while (length) {
            if (s/^\e\[([0-9;:]*)m//) {
                my @p = split /[;:]/, ($1 eq "" ? "0" : $1);
                while (@p) {
                    my $n = shift @p;
                    if ($n == 0) { %a = %reset }
                    elsif ($n == 1) { $a{b} = 1 } elsif ($n == 22) { $a{b} = 0 }
                    elsif ($n == 4) { $a{u} = 1 } elsif ($n == 24) { $a{u} = 0 }
                    elsif ($n == 5) { $a{k} = 1 } elsif ($n == 25) { $a{k} = 0 }
                    elsif ($n == 7) { $a{r} = 1 } elsif ($n == 27) { $a{r} = 0 }
                    elsif ($n == 38 || $n == 48) {
                        my $m = shift @p;
                        my $v = join ",", $m == 5 ? splice(@p, 0, 1) : splice(@p, 0, 3);
                        $a{$n == 38 ? "fg" : "bg"} = "$n:$m:$v";
                    }
                    elsif (($n >= 30 && $n <= 39) || ($n >= 90 && $n <= 97)) { $a{fg} = $n }
                    elsif (($n >= 40 && $n <= 49) || ($n >= 100 && $n <= 107)) { $a{bg} = $n }
                }
            } elsif (s/^\e[^a-zA-Z]*[a-zA-Z]//) {
            } else {
                s/^(.)//;
                print "$row\t$col\t$1\t$a{fg} $a{bg} $a{k}\t$a{b}$a{u}$a{r}\n";
                $col++;
            }
        }
        $row++;'
}

# ---- waiting --------------------------------------------------------------------
# poll <command...>: until the command succeeds, or false once time is up.
poll() {
    local _
    for _ in $(seq "$POLL_TRIES"); do
        "$@" && return 0
        sleep "$POLL_STEP"
    done
    return 1
}
shows() { screen | grep -qF -- "$1"; }
lacks() { ! shows "$1"; }
shows_at() { [ "$(text_at "$1" "$2" "${#3}")" = "$3" ]; }
waited_in_vain() {
    [ -n "${WAIT_GIVES_UP:-}" ] && give_up "$*"
    fail "$*"
    screen
    return 1
}
# A text anywhere on the pane.
wait_for() { poll shows "$1" || waited_in_vain "waited in vain for '$1'"; }
# A text gone from the pane.
wait_gone() { poll lacks "$1" || waited_in_vain "'$1' did not go away"; }
# A text at an exact row and column.
wait_at() {
    poll shows_at "$1" "$2" "$3" ||
        waited_in_vain "row $1 col $2: wanted '$3', found '$(text_at "$1" "$2" "${#3}")'"
}
# A key, then the text that shows it has been taken.
key() {
    keys "$1"
    wait_for "$2"
}
# Two equal pictures in a row: the frame being drawn is complete. The script
# defines picture(), what of the pane counts for it.
settled() {
    local a
    a=$(picture)
    sleep 0.1
    [ "$a" = "$(picture)" ]
}
settle() { poll settled || give_up "the screen never settled"; }
picture_differs() { [ "$(picture)" != "$1" ]; }

# ---- the program run from a shell --------------------------------------------
# A clean shell in the work directory with the prompt "$ "; no history file.
start_shell() {
    t new-session -d -s main -x "${1:-80}" -y "${2:-25}" \
        "env -i PATH=$PATH TERM=tmux-256color HOME=$WORK HISTFILE= LC_ALL=C.UTF-8 ${TZ:+TZ=$TZ} bash --norc --noprofile" ||
        exit 1
    t set -s escape-time 0
    keys "PS1='$ '; cd '$WORK'" Enter
    wait_for '$ '
}
# The program alone in the pane, no shell around it.
start_bare() {
    t new-session -d -s main -x 80 -y 25 -c "$WORK" \
        "env -i PATH=$PATH TERM=tmux-256color HOME=$WORK LC_ALL=C.UTF-8 '$BIN' $*; sleep 30" ||
        give_up "tmux did not start"
    t set -s escape-time 0
}

# run_program <tag> <arguments>: the terminal settings are noted before and
# after, the exit status goes to status-<tag>, and a marker "END-<tag> exit
# <status>" shows when the shell is back. The marker is typed as END-''tag,
# so that only the shell's output, not the command line, shows END-tag.
run_program() {
    local tag=$1
    shift
    keys "stty -g > before-$tag; '$BIN' $*; code=\$?; stty -g > after-$tag; echo \$code > status-$tag; echo END-''$tag exit \$code" Enter
}
# The shell has its screen and its terminal settings back after <tag>.
check_given_back() {
    wait_for "END-$1 exit" || return
    [ "$(alternate_on)" = 0 ] || fail "$1: still on the alternate screen"
    cmp -s "$WORK/before-$1" "$WORK/after-$1" ||
        fail "$1: terminal settings changed: $(cat "$WORK/before-$1") -> $(cat "$WORK/after-$1")"
}
