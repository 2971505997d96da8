#!/usr/bin/env bash
# quorvane-cli export and the list forms of decode: usage and I/O errors, the refusal to write over the source,
# the real captures' CSV agreeing with the reference decoder exactly as the decode does, and a record-file cut
# that decodes to the messages of its range.
set -u
cli=$1
shared=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0
expect() {  # expect CODE STDERR-SUBSTRING -- ARGS...
  local code=$1 text=$2
  shift 3
  "$cli" "$@" >"$dir/out" 2>"$dir/err"
  local got=$?
  if [ "$got" != "$code" ] || ! grep -qF -- "$text" "$dir/err"; then
    echo "FAIL: $* -> exit $got, stderr: $(cat "$dir/err")"
    fail=1
  fi
}

expect 1 "quorvane-cli: export: no record file given" -- export
expect 1 "quorvane-cli: export: no output given" -- export x.plc
expect 1 "quorvane-cli: export: the output must end in .csv or .plc, or be - (CSV on standard output): 'x.txt'" -- export x.plc -o x.txt
expect 1 "quorvane-cli: export: unknown items 'all'" -- export x.plc -o x.csv --items all
expect 1 "quorvane-cli: export: unknown columns 'some'" -- export x.plc -o x.csv --columns some
expect 1 "quorvane-cli: export: bad time '12q' for --from" -- export x.plc -o x.csv --from 12q
expect 1 "quorvane-cli: export: bad time '#-1' for --to" -- export x.plc -o x.csv --to '#-1'
expect 1 "quorvane-cli: decode: no column '39'" -- decode x.plc --columns 0,39
expect 2 "quorvane-cli: cannot open '$dir/none.plc'" -- export "$dir/none.plc" -o "$dir/x.csv"

caps="$shared/captures"
if [ ! -d "$caps" ] || ! command -v python3 >/dev/null; then
  echo "skipped: no captures folder at $caps (or no python3)"
  [ $fail -eq 0 ] && exit 77
  exit 1
fi

# Writing over the record file itself is refused and leaves it intact, whatever the path spelling.
src="$caps/hdmi_dongle.plc"
cp "$src" "$dir/self.plc"
expect 2 "quorvane-cli: Export Aborted. (the output is the record file being exported" -- \
  export "$dir/self.plc" -o "$dir/./self.plc"
cmp -s "$src" "$dir/self.plc" || { echo "FAIL: the source was changed by an export onto itself"; fail=1; }
expect 2 "Export Aborted. (cannot create $dir/no/x.csv" -- export "$src" -o "$dir/no/x.csv"
expect 2 "export: no such message number" -- export "$src" -o "$dir/x.csv" --from '#9999'
expect 1 "export: the range ends before it starts" -- export "$src" -o "$dir/x.csv" --from 2s --to 1s

# The list forms of decode: the default columns in their order, and a chosen set as CSV.
"$cli" decode "$src" >"$dir/list.txt" || { echo "FAIL: decode list"; fail=1; }
want=$(printf '#\tTimestamp\tCH\tOS\tPower\tData\tCable Plug\tType\tMes ID\tDescription')
[ "$(head -1 "$dir/list.txt")" = "$want" ] || { echo "FAIL: list header: $(head -1 "$dir/list.txt")"; fail=1; }
"$cli" decode "$src" --format csv --columns 0,11,36 >"$dir/list.csv"
[ "$(head -2 "$dir/list.csv" | tr -d '\r')" = "$(printf '"Timestamp[us]","#","Type","Message Bytes (ASCII)"\n"43184","0","Source_Capabilities","a.Z..&"')" ] ||
  { echo "FAIL: list csv: $(head -2 "$dir/list.csv")"; fail=1; }

# -o - writes the same table to standard output, into a pipe or onto a file opened for appending.
"$cli" export "$src" -o "$dir/table.csv" --items both || { echo "FAIL: export to a file"; fail=1; }
"$cli" export "$src" -o - --items both | cmp -s - "$dir/table.csv" || { echo "FAIL: export -o - into a pipe"; fail=1; }
echo first >"$dir/appended.csv"
"$cli" export "$src" -o - --items both >>"$dir/appended.csv" || { echo "FAIL: export -o - onto a file"; fail=1; }
{ echo first; cat "$dir/table.csv"; } | cmp -s - "$dir/appended.csv" || { echo "FAIL: export -o - >> replaced the file"; fail=1; }

# --filter and -c pick the table's messages with the decode's engine: the same messages as decode's filter.
"$cli" decode "$src" --format csv --filter sender=source -c 3 | tail -n +2 | cut -d, -f1 >"$dir/want.ids"
"$cli" export "$src" -o - --items pd --filter sender=source -c 3 | tail -n +2 | cut -d, -f1 >"$dir/got.ids"
[ "$(wc -l <"$dir/want.ids")" = 3 ] && cmp -s "$dir/want.ids" "$dir/got.ids" ||
  { echo "FAIL: export --filter -c: $(tr '\n' ' ' <"$dir/got.ids"), decode: $(tr '\n' ' ' <"$dir/want.ids")"; fail=1; }
expect 1 "quorvane-cli: export: --filter and -c choose the messages of a CSV table, not of a record file" -- \
  export "$src" -o "$dir/f.plc" --filter crc=bad

# Every capture: the export's CSV agrees with the reference decoder on exactly as many messages as the decode.
counts() { grep RESULT | sed -E 's/.*matched=([0-9]+) os_equal=([0-9]+) bytes_equal=([0-9]+) crc_equal=([0-9]+).*/\1 \2 \3 \4/'; }
for plc in "$caps"/*.plc; do
  b=$(basename "$plc" .plc)
  if ! "$cli" export "$plc" -o "$dir/$b.csv" --items both --columns all 2>"$dir/err"; then
    echo "FAIL: export $b: $(cat "$dir/err")"
    fail=1
    continue
  fi
  "$cli" decode "$plc" --format jsonl >"$dir/$b.jsonl" && python3 "$caps/jsonl2csv.py" "$dir/$b.jsonl" "$dir/$b.dec.csv"
  e=$(python3 "$caps/compare_csv.py" "$caps/$b.ref.jsonl" "$dir/$b.csv" | counts)
  d=$(python3 "$caps/compare_csv.py" "$caps/$b.ref.jsonl" "$dir/$b.dec.csv" | counts)
  if [ -z "$e" ] || [ "$e" != "$d" ]; then
    echo "FAIL: $b: export agrees on '$e' (matched os bytes crc), decode on '$d'"
    fail=1
  fi
done

# A cut between two messages decodes to the same messages (ordered set, header and payload, CRC).
"$cli" export "$src" -o "$dir/cut.plc" --from '#10' --to '#20' || { echo "FAIL: cut export"; fail=1; }
"$cli" decode "$src" --format raw | awk '$1 >= 10 && $1 <= 20 { $1 = ""; $2 = ""; print }' >"$dir/want.txt"
"$cli" decode "$dir/cut.plc" --format raw | awk '{ $1 = ""; $2 = ""; print }' | grep -F -x -f "$dir/want.txt" >"$dir/got.txt"
if ! cmp -s "$dir/want.txt" "$dir/got.txt" || [ ! -s "$dir/want.txt" ]; then
  echo "FAIL: the cut does not hold messages 10-20:"
  diff "$dir/want.txt" "$dir/got.txt" | head -5
  fail=1
fi

[ $fail -eq 0 ] && echo "export: all cases behave"
exit $fail
