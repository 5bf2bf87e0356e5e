#!/bin/bash
# What "make run" builds, from a fresh clone: its build step ("make
# program") configures without GoogleTest and builds the program alone, no
# test, benchmark or fuzz program, and "make run" asks for nothing more
# before it starts the editor (which is not started here). The clone holds
# what is committed, not the work tree's changes.
set -u
src=$(readlink -f "${1:-$(dirname "$0")/..}")
fail() {
    echo "FAIL: $*"
    exit 1
}
git -C "$src" rev-parse --git-dir >/dev/null 2>&1 || {
    echo "SKIP: $src is no git checkout"
    exit 77
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q "$src" "$work/clone" || fail "git clone $src"
cd "$work/clone" || exit 1

make program JOBS="${JOBS:-$(nproc)}" >"$work/log" 2>&1 || {
    cat "$work/log"
    fail "make program failed"
}
built=$(find build -maxdepth 1 -type f -perm -u+x -printf '%f\n' | sort | tr '\n' ' ')
echo "make run built: $built"
[ "$built" = "mrvncfg " ] || fail "make run builds more than the program: $built"
! grep -qi 'gtest' build/CMakeCache.txt || fail "configuring for make run looked for GoogleTest"
others=$(make -n run | grep 'cmake --build' | grep -v -- '--target mrvncfg')
[ -z "$others" ] || fail "make run builds more: $others"
echo PASS
