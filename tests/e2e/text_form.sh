#!/bin/bash
# The text form from the shell: git shows a changed configuration through
# --dump as readable lines, --build refuses bad text and leaves OUT alone,
# --check names record and offset, and the installed manual page reads.
set -u
bin=${1:?usage: text_form.sh path/to/mrvncfg}
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAIL: $*"; exit 1; }

work=$(mktemp -d /tmp/mrvncfg-text-e2e-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work" || fail "no work directory"
default_cfg=$source_dir/fuzz/corpus/config_load_fuzz/default.cfg

if [ -w /dev/full ]; then
    err=$("$bin" --dump "$default_cfg" 2>&1 >/dev/full) && fail "--dump into a full disk ended with 0"
    case $err in *"write error"*) ;; *) fail "no write error reported: '$err'" ;; esac
fi

# A binding's flags changed by a script: dump, edit one line, build.
"$bin" --dump "$default_cfg" >default.txt || fail "--dump exit code $?"
sed 's/^    flags skip_to_cursor=yes$/    flags skip_to_cursor=yes pause=after-each-command/' \
    default.txt >changed.txt
[ "$(diff default.txt changed.txt | grep -c '^[<>]')" = 2 ] || fail "the edit did not change one line"

# git with the textconv set up; its own configuration only.
export HOME=$work GIT_CONFIG_NOSYSTEM=1
git init -q repo && cd repo || fail "git init"
git config user.name test && git config user.email test@example.invalid
git config diff.mrvncfg.textconv "$bin --dump"
echo '*.CFG diff=mrvncfg' >.gitattributes
cp "$default_cfg" SETUP.CFG
git add . && git commit -qm default || fail "git commit"
"$bin" --build ../changed.txt SETUP >/dev/null 2>&1 || fail "--build exit code $?"
[ -f SETUP.BAK ] || fail "no backup made"
cmp -s SETUP.BAK "$default_cfg" || fail "the backup is not the old file"
shown=$(git diff SETUP.CFG)
[ "$(printf '%s\n' "$shown" | grep -c '^[-+]    ')" = 2 ] || fail "git diff shows more than the flags line: $shown"
printf '%s\n' "$shown" | grep -qx -- '+    flags pause=after-each-command skip_to_cursor=yes' ||
    fail "git diff does not show the changed flags: $shown"
cd "$work" || fail "cd"

# Bad text: a message with the line, a failing status, OUT as it was.
cp "$default_cfg" OUT.CFG
sed '5s/^sort-label 1 .*/sort-label 1 "\\q"/' default.txt >bad.txt
err=$("$bin" --build bad.txt OUT 2>&1) && fail "--build of bad text ended with 0"
case $err in *"bad.txt:5: bad escape"*) ;; *) fail "message without its line: '$err'" ;; esac
cmp -s OUT.CFG "$default_cfg" || fail "OUT changed by bad text"
printf 'banner "x"\n' | "$bin" --build - NEW >/dev/null 2>&1 && fail "a partial text built"
[ -e NEW.CFG ] && fail "a partial text left NEW.CFG"

# --check: a clean file, a truncated one.
"$bin" --check "$default_cfg" >/dev/null || fail "--check of the default file failed"
head -c 700 "$default_cfg" >CUT.CFG
out=$("$bin" --check CUT) && fail "--check of a truncated file ended with 0"
case $out in *"record 5 at offset 519: payload cut short"*) ;; *) fail "--check said '$out'" ;; esac

# make install's rules into a private prefix; the page through man when it exists.
cmake --install "$(dirname "$bin")" --prefix "$work/prefix" >/dev/null || fail "install"
[ -x prefix/bin/mrvncfg ] || fail "program not installed"
[ -f prefix/share/man/man1/mrvncfg.1 ] || fail "manual page not installed"
prefix/bin/mrvncfg --version >/dev/null || fail "installed program does not run"
if command -v man >/dev/null; then
    page=$(MANWIDTH=80 man -l prefix/share/man/man1/mrvncfg.1 2>/dev/null)
    case $page in *MRVNCFG*"--dump"*"EXIT STATUS"*) ;; *) fail "man -l does not show the page" ;; esac
fi
echo "PASS"
