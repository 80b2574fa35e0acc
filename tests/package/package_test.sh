#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a scratch root, and starts the
# program from there: the package holds the reader and its manual page, and runs.
#   package_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/out" >/dev/null)
deb=$(ls "$work"/out/quillwire_*.deb)
# Each output goes to a file first: with pipefail, grep -q closing the pipe
# early would fail the test whenever the writer is still writing.
dpkg-deb --info "$deb" >"$work/info"
grep -q 'Package: quillwire' "$work/info"
dpkg-deb -x "$deb" "$work/root"

test -x "$work/root/usr/bin/quillwire"
test -s "$work/root/usr/share/man/man1/quillwire.1"
man -l "$work/root/usr/share/man/man1/quillwire.1" >"$work/manual" 2>/dev/null
grep -q 'Bare mode' "$work/manual"

# In bare mode with no keys the reader writes PageOne as a stream and ends with 0.
"$work/root/usr/bin/quillwire" /0 </dev/null >"$work/pageone.ans"
grep -aq 'oftware Reviews' "$work/pageone.ans"
echo "package installs and runs"
