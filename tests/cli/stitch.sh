#!/usr/bin/env bash
# quorvane-cli stitch: a series recorded with multiple record files joins into one file that holds the parts'
# bytes in order and decodes with all their messages; naming, --through, -o/--force and the refusals.
set -u
cli=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0
say() { echo "FAIL: $*"; fail=1; }

# A real series: the simulated probe's busiest traffic, 1 MB per record file.
# The probe runs in real time: a loaded machine may fill less in the time, so the capture is tried longer.
for seconds in 5 15 45; do
  rm -f "$dir"/Cap_0*.plc
  "$cli" capture --simulate stress --seconds "$seconds" --max-mb 1 --multi -o "$dir/Cap.plc" >/dev/null 2>"$dir/err" ||
    say "capture failed: $(cat "$dir/err")"
  parts=("$dir"/Cap_0*.plc)
  [ "${#parts[@]}" -ge 2 ] && break
done
n=${#parts[@]}
[ "$n" -ge 2 ] || { say "the capture made $n files"; exit 1; }
lastnum=$(printf '%04d' "$n")

out=$("$cli" stitch "$dir/Cap_0001.plc" 2>"$dir/err")
[ "$?" = 0 ] || say "stitch exit: $(cat "$dir/err")"
[ "$out" = "$dir/Stitched_Cap_0001-$lastnum.plc" ] || say "stitch printed '$out'"
cat "${parts[@]}" | cmp -s - "$out" || say "the joined file is not the parts' bytes in order"
whole=$("$cli" decode "$out" --format jsonl | grep -c '"crc_ok": true')
sum=0
for p in "${parts[@]}"; do sum=$((sum + $("$cli" decode "$p" --format jsonl | grep -c '"crc_ok": true'))); done
[ "$whole" -ge "$sum" ] && [ "$whole" -gt 100 ] || say "joined file decodes $whole good messages, the parts $sum"

# Again: the existing output is kept and the new one numbered.
out2=$("$cli" stitch "$dir/Cap_0001.plc" --through 2 2>"$dir/err") || say "second stitch: $(cat "$dir/err")"
[ "$out2" = "$dir/Stitched_Cap_0001-0002.plc" ] || say "--through 2 printed '$out2'"
out3=$("$cli" stitch "$dir/Cap_0001.plc" --through 2 2>/dev/null)
[ "$out3" = "$dir/Stitched_Cap_0001-0002 (1).plc" ] || say "existing output not numbered: '$out3'"
cat "${parts[0]}" "${parts[1]}" | cmp -s - "$out3" || say "--through 2 bytes"

expect() {  # expect CODE STDERR-SUBSTRING -- ARGS...
  local code=$1 text=$2
  shift 3
  "$cli" "$@" >/dev/null 2>"$dir/err"
  local got=$?
  if [ "$got" != "$code" ] || ! grep -qF -- "$text" "$dir/err"; then say "$* -> exit $got, stderr: $(cat "$dir/err")"; fi
}
echo keep >"$dir/taken.plc"
expect 2 "exists (--force replaces it)" -- stitch "$dir/Cap_0001.plc" -o "$dir/taken.plc"
[ "$(cat "$dir/taken.plc")" = keep ] || say "an existing output was replaced without --force"
"$cli" stitch "$dir/Cap_0001.plc" --through 2 -o "$dir/taken.plc" --force >/dev/null 2>&1 || say "--force refused"
cat "${parts[0]}" "${parts[1]}" | cmp -s - "$dir/taken.plc" || say "--force output bytes"
size=$(stat -c %s "$dir/Cap_0002.plc")
expect 2 "is one of the files to stitch" -- stitch "$dir/Cap_0001.plc" -o "$dir/sub/../Cap_0002.plc" --force
ln -s Cap_0001.plc "$dir/link.plc"
expect 2 "is one of the files to stitch" -- stitch "$dir/Cap_0001.plc" -o "$dir/link.plc" --force
[ "$(stat -c %s "$dir/Cap_0002.plc")" = "$size" ] || say "an input was written"
expect 1 "is not part of a series" -- stitch "$dir/taken.plc"
expect 1 "usage: quorvane-cli stitch" -- stitch
expect 1 "--through needs a file number" -- stitch "$dir/Cap_0001.plc" --through x
expect 2 "cannot read" -- stitch "$dir/Nope_0001.plc"
expect 2 "no file follows Cap_000$n.plc" -- stitch "$dir/Cap_000$n.plc"
mkdir "$dir/gap" && cp "${parts[0]}" "$dir/gap/G_0001.plc" && cp "${parts[1]}" "$dir/gap/G_0002.plc" &&
  cp "${parts[1]}" "$dir/gap/G_0004.plc"
expect 2 "the series has a gap: G_0003.plc is missing" -- stitch "$dir/gap/G_0001.plc" --through 4
cp "${parts[1]}" "$dir/gap/G_0005.plc"
[ "$("$cli" stitch "$dir/gap/G_0001.plc" 2>"$dir/gap.err")" = "$dir/gap/Stitched_G_0001-0002.plc" ] ||
  say "without --through the contiguous run is taken"
grep -qx "quorvane-cli: stitch: G_0003.plc is missing; left out after the gap: G_0004.plc, G_0005.plc" \
  "$dir/gap.err" || say "a gap names the files it leaves out: $(cat "$dir/gap.err")"

[ "$fail" = 0 ] && echo "stitch: all checks passed"
exit $fail
