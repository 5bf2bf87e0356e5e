#!/bin/bash
# A Linux user names files on the command line as the shell lets them:
# ./sub/name, ../name, ~/name (HOME is the work directory here), a full
# path, and after "--" a name that looks like an option. Each one loads
# (the status window shows its name); a path that names nothing is still
# reported with "Unable to open". A mistyped long option is refused with
# the usage lines and status 2, and the screen is never taken.
set -u
. "$(dirname "$0")/lib/tmux_harness.sh"

SOURCE=$(readlink -f "$(dirname "$0")/../..")
mkdir -p "$WORK/sub"
for name in sub/DOT.CFG UP.CFG HOME.CFG sub/FULL.CFG -ODD.CFG; do
    cp "$SOURCE/fuzz/corpus/config_load_fuzz/default.cfg" "$WORK/$name"
done
start_shell

# run_loads <tag> <name shown> <arguments>: the program shows the file
# loaded in its status window and ends normally on Esc.
status_names() { row_of 5 | grep -q -- "║ *$1 *║"; }
run_loads() {
    local tag=$1 shown=$2
    shift 2
    keys clear Enter
    run_program "$tag" "$@"
    wait_for "MRVNCFG Version 1.1" || exit 1
    keys Space
    poll status_names "$shown" || give_up "$tag: the status window does not show $shown"
    keys Escape
    check_given_back "$tag"
    wait_for "END-$tag exit 0"
}

run_loads dot DOT.CFG ./sub/DOT
run_loads up UP.CFG "../$(basename "$WORK")/UP.CFG"
run_loads home HOME.CFG "'~/HOME'" # quoted: the program reads the ~
run_loads full FULL.CFG "$WORK/sub/FULL" -Vc
run_loads ddash -ODD.CFG -Cg -- -ODD

# A path that names no file still gets its report.
keys clear Enter
run_program missing ./NOSUCH
wait_for "MRVNCFG Version 1.1" || exit 1
keys Space
wait_for "Unable to open ./NOSUCH.CFG" || exit 1
keys Enter
wait_for "Morvane Configuration" || exit 1
keys Escape
check_given_back missing

# A mistyped long option: usage on standard error, status 2, and the
# terminal never switched to the program's screen.
keys clear Enter
run_program typo --dumb ./sub/DOT
wait_for "END-typo exit 2" || exit 1
shows "mrvncfg: unknown option --dumb" || fail "no word about --dumb"
shows "Usage: MRVNCFG" || fail "no usage lines"
lacks "MRVNCFG Version" || fail "the title was shown"
check_given_back typo

all_passed "command line"
