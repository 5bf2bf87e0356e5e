#!/bin/bash
# --help and --version work without a terminal, print to standard output and
# report a failed write instead of ending as if all went well; an unknown
# long option is a usage error.
set -u
bin=${1:?usage: program_info.sh path/to/mrvncfg}
fail() { echo "FAIL: $*"; exit 1; }

out=$("$bin" --version </dev/null 2>&1) || fail "--version exit code $?"
[ "$out" = "MRVNCFG 1.1" ] || fail "--version printed '$out'"

out=$("$bin" -Vc --help </dev/null 2>/dev/null) || fail "--help exit code $?"
case $out in
"Usage: MRVNCFG [d:][path]cfgname[.cfg] -V[b m s c e v][25 43 50] -C[m c g u]"*) ;;
*) fail "--help does not begin with the usage line" ;;
esac

# A mistyped long option ends with the usage lines and status 2 before the
# terminal is looked for: without one (setsid) the editor would end with 1.
err=$(setsid -w "$bin" --dumb SETUP </dev/null 2>&1 >/dev/null)
code=$?
[ "$code" = 2 ] || fail "--dumb ended with $code"
case $err in
"mrvncfg: unknown option --dumb"*"Usage: MRVNCFG"*) ;;
*) fail "--dumb gave '$err'" ;;
esac

if [ -w /dev/full ]; then
    err=$("$bin" --help 2>&1 >/dev/full) && fail "--help into a full disk ended with 0"
    case $err in *"write error"*) ;; *) fail "no write error reported: '$err'" ;; esac
fi
echo "PASS"
