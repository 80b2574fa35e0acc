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
dpkg-deb --info "$deb" | grep -q 'Package: quillwire'
dpkg-deb -x "$deb" "$work/root"

test -x "$work/root/usr/bin/quillwire"
test -s "$work/root/usr/share/man/man1/quillwire.1"
man -l "$work/root/usr/share/man/man1/quillwire.1" 2>/dev/null | grep -q 'Bare mode'

# In bare mode with no keys the reader writes PageOne as a stream and ends with 0.
"$work/root/usr/bin/quillwire" /0 </dev/null >"$work/pageone.ans"
grep -aq 'oftware Reviews' "$work/pageone.ans"
echo "package installs and runs"
