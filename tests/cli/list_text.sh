#!/usr/bin/env bash
# quorvane-cli decode --format text shows long cells as the window's list does (first 120 characters, "...",
# last 120), while --format csv keeps every text whole.
set -u
cli=${1:?usage: list_text.sh QUORVANE_CLI [SHARED_DIR]}
W=$(mktemp -d)
trap 'rm -rf "$W"' EXIT
"$cli" simulate negotiate -o "$W/n.plc" --seed 1 >/dev/null || { echo "FAIL: simulate exited $?"; exit 1; }
# Column 32 (the BMC bits) is longer than 260 characters for every message.
"$cli" decode "$W/n.plc" --format text --columns 0,32 | tail -n +2 | cut -f2 >"$W/text" || exit 1
# CSV rows start with Timestamp[us], the time as a number.
"$cli" decode "$W/n.plc" --format csv --columns 32 | tail -n +2 | tr -d '\r"' | cut -d, -f2 >"$W/whole" || exit 1
[ -s "$W/whole" ] && [ "$(wc -l <"$W/text")" -eq "$(wc -l <"$W/whole")" ] || { echo "FAIL: no rows"; exit 1; }
awk '{ if (length($0) > 260) print substr($0, 1, 120) "..." substr($0, length($0) - 119); else print }' \
  "$W/whole" >"$W/expected"
if ! cmp -s "$W/text" "$W/expected"; then
  echo "FAIL: text cells differ from the list's form"
  diff "$W/text" "$W/expected" | head -4
  exit 1
fi
awk 'length($0) > 260 { n++ } END { exit n > 0 ? 0 : 1 }' "$W/whole" || { echo "FAIL: no long cell"; exit 1; }
