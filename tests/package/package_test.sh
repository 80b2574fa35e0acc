#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a scratch root, and starts the
# program from there: the package holds the reader and its manual page, and runs.
#   package_test.sh BUILD_DIR [linked|shared]   (how the runtime is linked)
set -euo pipefail
build=$1
runtime=${2:-linked}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/out" >/dev/null)
deb=$(ls "$work"/out/quillwire_*.deb)
test "$(dpkg-deb --field "$deb" Package)" = quillwire
# The dependencies are declared: with the runtime linked in, the package
# needs no shared library at all; otherwise the C library is among them.
depends=$(dpkg-deb --field "$deb" Depends)
if [ "$runtime" = linked ]; then
  test -z "$depends" || { echo "Depends: $depends" >&2; exit 1; }
else
  case "$depends" in
    *libc6*) ;;
    *) echo "Depends lacks the C library: $depends" >&2; exit 1 ;;
  esac
fi
dpkg-deb -x "$deb" "$work/root"

test -x "$work/root/usr/bin/quillwire"
if [ "$runtime" = linked ]; then
  readelf -l "$work/root/usr/bin/quillwire" >"$work/headers.txt"
  if grep -q 'program interpreter' "$work/headers.txt"; then
    echo "the reader asks for a dynamic loader" >&2
    exit 1
  fi
fi
test -s "$work/root/usr/share/man/man1/quillwire.1"
# The examples for offering it to callers.
examples=$work/root/usr/share/doc/quillwire/examples
for f in inetd.conf quillwire-zmodem quillwire-telnet.socket quillwire-telnet@.service \
  sshd_config.d-quillwire.conf door32-stdio.txt; do
  test -s "$examples/$f"
done
# Every one that starts the reader keeps F2 from writing where the account may:
# the article goes to the caller (a door, --zmodem) or into a board's directory.
if grep -h -v '^[[:space:]]*#' "$examples"/* | grep '/usr/bin/quillwire' |
  grep -v -e '--zmodem' -e '--save-dir' -e '--door' -e '--telnet' >"$work/loose.txt"; then
  echo "an example lets F2 write anywhere:" >&2
  cat "$work/loose.txt" >&2
  exit 1
fi
# Every example names the program the package installs, never another.
if grep -h -o '/[a-z/]*bin/quillwire\b[^-]' "$examples"/* | grep -v '^/usr/bin/quillwire' >"$work/elsewhere.txt"; then
  echo "an example names a program the package does not install:" >&2
  cat "$work/elsewhere.txt" >&2
  exit 1
fi
# Installed under another prefix, as the README's install does, they name that one.
DESTDIR="$work/local" cmake --install "$build" --prefix /usr/local >/dev/null
local_examples=$work/local/usr/local/share/doc/quillwire/examples
grep -q 'ForceCommand /usr/local/bin/quillwire --caller' "$local_examples/sshd_config.d-quillwire.conf"
grep -q 'exec /usr/local/bin/quillwire --caller' "$local_examples/quillwire-zmodem"
test -x "$local_examples/quillwire-zmodem"
if grep -h -o '/[a-z/]*bin/quillwire\b[^-]' "$local_examples"/* | grep -v '^/usr/local/bin/quillwire' >"$work/elsewhere.txt"; then
  echo "an example installed under /usr/local names another program:" >&2
  cat "$work/elsewhere.txt" >&2
  exit 1
fi
# Output goes to a file before it is searched: a grep -q on a pipe stops at its
# match, the writer dies of SIGPIPE, and pipefail reports that as a failure.
man -l "$work/root/usr/share/man/man1/quillwire.1" >"$work/manual.txt" 2>/dev/null
grep -q 'Bare mode' "$work/manual.txt"
grep -q 'RUNNING IT FOR CALLERS' "$work/manual.txt"

# In bare mode with no keys the reader writes PageOne as a stream and ends with 0.
"$work/root/usr/bin/quillwire" /0 </dev/null >"$work/pageone.ans"
grep -aq 'oftware Reviews' "$work/pageone.ans"
echo "package installs and runs"
