# Start-up: the program links no USB library (only `capture` loads it, as a module) and its commands that
# do not talk to a probe never load it.
cli="$1"
set -u
command -v readelf >/dev/null || exit 77
if readelf -d "$cli" | grep -E 'NEEDED.*(libusb|libudev|libQt)'; then
  echo "quorvane-cli links a library only capture (or remote's helper) needs"; exit 1
fi
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
"$cli" simulate negotiate -o "$tmp/n.plc" --seconds 1 >/dev/null || exit 1
LD_DEBUG=files "$cli" stats "$tmp/n.plc" >/dev/null 2>"$tmp/libs"
if grep -E 'file=(libusb|libudev|libquorvane-libusb)' "$tmp/libs"; then
  echo "stats loaded a USB library"; exit 1
fi
exit 0
