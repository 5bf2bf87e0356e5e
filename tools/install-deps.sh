#!/usr/bin/env bash
# Installs the Debian packages that one kind of work needs, but only those
# that are missing:
#   run    the program alone: compiler, cmake, make, libtinfo's headers
#   test   the tests and benchmarks too: GoogleTest, tmux for the terminal
#          scripts, the terminfo descriptions of the key table test, and
#          clang-format 14 for the layout check that CI makes first
#   fuzz   the program and the fuzzers: clang-14 and its runtime
#   format clang-format 14 alone, for make format and make format-check
set -eu
kind=${1:-test}
run="cmake g++ make libncurses-dev"
case $kind in
run) want=$run ;;
test) want="$run libgtest-dev tmux ncurses-term clang-format-14" ;;
fuzz) want="$run clang-14 libclang-rt-14-dev" ;;
format) want="clang-format-14" ;;
*)
    echo "usage: $0 run|test|fuzz|format" >&2
    exit 2
    ;;
esac
missing=""
for pkg in $want; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'ok installed' || missing="$missing $pkg"
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
sudo=""
[ "$(id -u)" = 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq $missing
