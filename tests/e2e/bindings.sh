#!/bin/bash
# A new user adds a key binding with the real program in a private tmux
# server: Configure, Key bindings, Append after the first entry, label
# "Test binding", keystroke picked by pressing Alt+T, a two-line command
# set; save and leave; start again on the file and find the binding there
# with its fields.
set -u
BIN=$(readlink -f "${1:?usage: bindings.sh path/to/mrvncfg}")
export LC_ALL=C.UTF-8 # substrings of captured lines count characters, not bytes

SERVER=mrvn-bind-$$
WORK=$(mktemp -d)
FAILS=0
t() { tmux -L "$SERVER" -f /dev/null "$@"; }
SOCKET=${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$SERVER
cleanup() {
    t kill-server 2>/dev/null
    rm -f "$SOCKET" # tmux leaves it behind
    [ -n "${KEEP_WORK:-}" ] && echo "kept $WORK" || rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 2' INT TERM HUP

fail() {
    echo "FAIL: $*"
    FAILS=$((FAILS + 1))
}

screen() { t capture-pane -p -t main; }
# Line r (0-based) of the pane, and the characters from column c.
row_of() { screen | sed -n "$(($1 + 1))p"; }
text_at() {
    local line
    line=$(row_of "$1")
    printf '%s' "${line:$2:$3}"
}

# Polls up to 10 s (the machine may be busy) for a text anywhere on the pane.
wait_for() {
    for _ in $(seq 100); do
        screen | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    fail "waited in vain for '$1'"
    screen
    return 1
}

# Polls for a text at an exact row and column.
wait_at() {
    local row=$1 col=$2 text=$3
    for _ in $(seq 100); do
        [ "$(text_at "$row" "$col" "${#text}")" = "$text" ] && return 0
        sleep 0.1
    done
    fail "row $row col $col: wanted '$text', found '$(text_at "$row" "$col" "${#text}")'"
    return 1
}

# Polls until a text has gone from the pane.
wait_gone() {
    for _ in $(seq 100); do
        screen | grep -qF -- "$1" || return 0
        sleep 0.1
    done
    fail "'$1' did not go away"
    return 1
}

keys() { t send-keys -t main "$@"; }
run_program() {
    local tag=$1
    shift
    keys "stty -g > before-$tag; '$BIN' $*; code=\$?; stty -g > after-$tag; echo END-''$tag exit \$code" Enter
}
check_given_back() {
    wait_for "END-$1 exit" || return
    [ "$(t display -p -t main '#{alternate_on}')" = 0 ] || fail "$1: still on the alternate screen"
    cmp -s "$WORK/before-$1" "$WORK/after-$1" ||
        fail "$1: terminal settings changed: $(cat "$WORK/before-$1") -> $(cat "$WORK/after-$1")"
}

t new-session -d -s main -x 80 -y 25 \
    "env -i PATH=$PATH TERM=tmux-256color HOME=$WORK HISTFILE= LC_ALL=C.UTF-8 bash --norc --noprofile" || exit 1
t set -s escape-time 0
keys "PS1='$ '; cd '$WORK'" Enter
wait_for '$ '

# ---- add the binding --------------------------------------------------------
run_program add
wait_for "MRVNCFG Version 1.1" || exit 1
keys Space
wait_for "Configure" || exit 1
keys c
wait_for "command line Parameters" || exit 1
keys k
wait_for "Select all entries" || exit 1
keys 1
wait_for "Append after" || exit 1
keys a
wait_for "Cancel changes" || exit 1
keys l
wait_for "Cfg Menu Label" || exit 1
keys "Test binding" Enter
wait_gone "Cfg Menu Label"
# The picker opens on "Alt A"; pressing Alt+T moves the diamond to "Alt T".
keys k
wait_for "♦ Alt A" || exit 1
keys M-t
wait_for "♦ Alt T" || exit 1
keys Enter
wait_gone "♦ Alt T"
keys c
wait_for "Command Lines" || exit 1
keys "echo one" Enter "echo two" F10
wait_gone "Command Lines"
# Leaving the entry menu keeps the entry: the list shows it second.
keys Escape
wait_for "Test binding" || exit 1
wait_gone "Cancel changes"
keys Escape
wait_for "command line Parameters"
keys Escape
wait_gone "command line Parameters"
keys s
wait_for "Config Filename" || exit 1
keys "keys.cfg" Enter
wait_gone "Config Filename"
keys Escape
check_given_back add
saved=$WORK/$(ls "$WORK" | grep -ix 'keys.cfg' | head -1)
for text in "Test binding" "echo one" "echo two"; do
    grep -qaF "$text" "$saved" || fail "'$text' is not in the saved file: $(ls "$WORK")"
done

# ---- start again on the file -----------------------------------------------
run_program again keys.cfg
wait_for "MRVNCFG Version 1.1" || exit 1
keys Space
wait_for "Configure" || exit 1
keys c
wait_for "command line Parameters" || exit 1
keys k
wait_for "Test binding" || exit 1
keys 2
wait_for "Append after" || exit 1
keys e
wait_for "Cancel changes" || exit 1
keys k
wait_for "♦ Alt T" || fail "the picker does not open on Alt T"
keys Escape
wait_gone "♦ Alt T"
keys c
wait_for "Command Lines" || exit 1
wait_for "echo one" && wait_for "echo two"
keys Escape
wait_gone "Command Lines"
keys l
wait_for "Cfg Menu Label" || exit 1
screen | grep -qF "Test binding" || fail "the label field does not hold the label"
keys Escape Escape Escape Escape Escape
# Nothing was changed: the program ends without asking.
check_given_back again

[ "$FAILS" = 0 ] || exit 1
echo "bindings session: all checks passed"
