#!/bin/bash
# quorvane-cli fields over the real captures: every message prints its parts and then rows of exactly seven
# tab-separated texts; a few rows are checked against their known decode; bad requests fail cleanly.
cli="$1"
shared="$2"
captures="$shared/captures"
[ -d "$captures" ] || { echo "no captures in $captures: skipped"; exit 77; }
out="$(mktemp)"
err="$(mktemp)"
trap 'rm -f "$out" "$err"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

# Tree lines carry no tab and come first; every row after them has seven texts.
check_shape() {  # FILE INDEX
  awk -F'\t' -v where="$1 #$2" '
    /\t/ { rows = 1; if (NF != 7) { printf "FAIL: %s: row with %d texts: %s\n", where, NF, $0; bad = 1 } next }
    rows { printf "FAIL: %s: tree line after the rows: %s\n", where, $0; bad = 1 }
    END { exit bad }' "$out" || fail=1
  head -n 1 "$out" | grep -qx "Packet #$2" || bad "$1 #$2: first line is not 'Packet #$2'"
}

for plc in "$captures"/*.plc; do
  name="$(basename "$plc" .plc)"
  count=$(wc -l < "$captures/$name.expected.jsonl")
  for ((i = 0; i < count; i++)); do
    if ! "$cli" fields "$plc" "$i" > "$out" 2> "$err"; then
      bad "$name #$i: exit $?: $(cat "$err")"
      continue
    fi
    [ -s "$err" ] && bad "$name #$i: wrote to stderr: $(cat "$err")"
    check_shape "$name" "$i"
  done
  "$cli" fields "$plc" "$count" > /dev/null 2> "$err"
  rc=$?
  [ $rc -eq 1 ] || bad "$name: packet past the end gave exit $rc"
  grep -q '^quorvane-cli: ' "$err" || bad "$name: packet past the end: no error line"
done

expect_row() {  # FILE INDEX ROW [OPTIONS...]
  local name="$1" index="$2" row="$3"
  shift 3
  "$cli" fields "$captures/$name.plc" "$index" "$@" > "$out" 2> "$err" || { bad "$name #$index $*: exit $?"; return; }
  grep -qxF "$row" "$out" || bad "$name #$index $*: missing row: $row"
}
T=$'\t'
expect_row thinkpad_yoga_370-aukey_45w 0 \
  "112..121${T}10${T}Maximum Current in 10mA units${T}12Ch (300)${T}3000 [mA]${T}2C 01 ${T},."
expect_row thinkpad_yoga_370-aukey_45w 0 \
  "6..7${T}2${T}Specification Revision${T}2h (2)${T}Revision 3.0${T}02 ${T}." --header
expect_row apple_power_brick 5 \
  "27${T}1${T}GiveBack flag=0${T}0h (0)${T}${T}00 ${T}." --object 1
expect_row hdmi_dongle 26 \
  "8..15${T}8${T}DFP_D Pin Assignments Supported${T}04h (4)${T}Pin Assignment C${T}04 ${T}." --object 2
expect_row hdmi_dongle 18 \
  "27..29${T}3${T}Product Type (UFP)${T}5h (5)${T}Alternate Mode Adapter (AMA)${T}05 ${T}." --object 2

plc="$captures/apple_power_brick.plc"
for args in "0 --object 9" "0 --block" "0 --bogus" "x" "0 --header --object 1" "-1"; do
  # shellcheck disable=SC2086
  "$cli" fields "$plc" $args > /dev/null 2> "$err"
  rc=$?
  [ $rc -eq 1 ] || bad "fields $args: exit $rc, expected 1"
  [ "$(wc -l < "$err")" -eq 1 ] && grep -q '^quorvane-cli: ' "$err" || bad "fields $args: not one error line"
done
"$cli" fields "$shared/captures/no-such-file.plc" 0 > /dev/null 2> "$err"
[ $? -eq 2 ] || bad "a missing file must give exit 2"

exit $fail
