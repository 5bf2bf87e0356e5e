#!/usr/bin/env bash
# Runs each fuzz target of a fuzz build for the given number of seconds,
# starting from its seed corpus and adding what it finds to a scratch corpus.
set -eu
build=$1
seconds=$2
top=$(cd "$(dirname "$0")/.." && pwd)
status=0
for bin in "$build"/*_fuzz; do
    name=$(basename "$bin")
    seeds="$top/fuzz/corpus/$name"
    scratch="$build/corpus-$name"
    mkdir -p "$seeds" "$scratch"
    # A target's own limits, in the usual fuzz/<name>.options form.
    options=$(sed -n 's/^ *max_len *= *\([0-9]*\).*/-max_len=\1/p' "$top/fuzz/$name.options" 2>/dev/null || true)
    echo "== $name for ${seconds}s"
    "$bin" -max_total_time="$seconds" -print_final_stats=1 $options "$scratch" "$seeds" \
        >"$build/$name.log" 2>&1 || { status=1; tail -n 40 "$build/$name.log"; }
    grep -E '^(stat::number_of_executed_units|Done)' "$build/$name.log" || true
done
exit $status
