# Start-up: the program links no USB or zip library (only `capture` loads libusb's module, only a sigrok
# session loads libzip's), its commands on a record file never load them, and a program whose modules are
# not installed says so in one line for a session and still decodes record files.
cli="$1"
shared="$2"
set -u
command -v readelf >/dev/null || exit 77
if readelf -d "$cli" | grep -E 'NEEDED.*(libusb|libudev|libQt|libzip|libcrypto|libbz2)'; then
  echo "quorvane-cli links a library only capture, a session's import (or remote's helper) needs"; exit 1
fi
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
"$cli" simulate negotiate -o "$tmp/n.plc" --seconds 1 >/dev/null || exit 1
LD_DEBUG=files "$cli" stats "$tmp/n.plc" >/dev/null 2>"$tmp/libs"
if grep -E 'file=(libusb|libudev|libquorvane-libusb|libzip|libcrypto|libquorvane-libzip)' "$tmp/libs"; then
  echo "stats loaded a USB or zip library"; exit 1
fi

sr=$(ls "$shared"/captures/*.sr 2>/dev/null | head -1)
if [ -n "$sr" ]; then
  LD_DEBUG=files "$cli" stats "$sr" >/dev/null 2>"$tmp/libs" || { echo "stats of $sr failed"; exit 1; }
  grep -q 'file=.*libquorvane-libzip' "$tmp/libs" || { echo "a session was read without the zip module"; exit 1; }
fi
# The same program without lib/quorvane beside it: a session is one line and a failure, a record file decodes.
mkdir -p "$tmp/bin"
ln "$cli" "$tmp/bin/quorvane-cli" 2>/dev/null || cp "$cli" "$tmp/bin/quorvane-cli" || exit 1
printf 'PK\003\004 no session' >"$tmp/x.sr"
"$tmp/bin/quorvane-cli" stats "$tmp/x.sr" >/dev/null 2>"$tmp/err" && { echo "a session read without its module"; exit 1; }
want="quorvane-cli: cannot open '$tmp/x.sr': cannot read sigrok sessions: libquorvane-libzip.so is not installed"
[ "$(cat "$tmp/err")" = "$want" ] || { echo "without the zip module: '$(cat "$tmp/err")'"; exit 1; }
"$tmp/bin/quorvane-cli" stats "$tmp/n.plc" >/dev/null || { echo "a record file without the modules"; exit 1; }
exit 0
