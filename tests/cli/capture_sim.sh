#!/usr/bin/env bash
# A headless capture from the simulated probe: status lines each second, a finished record file that decodes
# to the scenario's messages with good CRCs; and the capture command's errors.
set -u
cli=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0
say() { echo "FAIL: $*"; fail=1; }

"$cli" capture --simulate live --seconds 4 -o "$dir/x.plc" 2>"$dir/err"
code=$?
[ "$code" = 0 ] || say "capture exit $code: $(cat "$dir/err")"
grep -q '^Connected\.  (Push "Run" button to start capturing\.)$' "$dir/err" || say "no connected line: $(cat "$dir/err")"
n=$(grep -cE '^Capturing\.\.\. .*\[File Size=[0-9]+KB \([0-9]+%\) \]    \[PD Packets=[0-9]+ \([0-9]+%\) \]     \[VBUS Samples=[0-9]+ \([0-9]+%\) \]$' "$dir/err")
[ "$n" -ge 3 ] || say "expected a status line a second, got $n: $(cat "$dir/err")"
grep -q "^Wrote $dir/x.plc" "$dir/err" || say "no file report: $(cat "$dir/err")"

# The finished header block: F0 FF, tag 1 = 0x0107, tag 2 = firmware 1.10.
head -c 10 "$dir/x.plc" | od -An -tx1 | tr -d ' \n' | grep -q '^f0ff0102070102021001$' || say "header block not finished"

"$cli" decode "$dir/x.plc" --format jsonl >"$dir/msgs.jsonl" 2>"$dir/err" || say "decode failed: $(cat "$dir/err")"
total=$(wc -l <"$dir/msgs.jsonl")
bad=$(grep -vc '"crc_ok": true' "$dir/msgs.jsonl")
[ "$total" -ge 40 ] || say "only $total messages decoded"
[ "$bad" = 0 ] || say "$bad messages without a good CRC"
"$cli" decode "$dir/x.plc" >"$dir/msgs.txt" 2>/dev/null
for name in Source_Capabilities Request Accept PS_RDY Vendor_Defined PR_Swap EPR_Mode EPR_Source_Capabilities; do
  grep -q "$name" "$dir/msgs.txt" || say "no $name in the decode"
done

expect() {  # expect CODE STDERR-SUBSTRING -- ARGS...
  local code=$1 text=$2
  shift 3
  "$cli" "$@" >/dev/null 2>"$dir/err"
  local got=$?
  if [ "$got" != "$code" ] || ! grep -qF -- "$text" "$dir/err"; then say "$* -> exit $got, stderr: $(cat "$dir/err")"; fi
}
expect 1 "quorvane-cli: unknown scenario 'nosuch'" -- capture --simulate nosuch -o "$dir/y.plc"
expect 1 "quorvane-cli: usage: quorvane-cli capture -o FILE.plc" -- capture --simulate
expect 1 "quorvane-cli: --max-mb needs a size from 1 to 9999" -- capture --simulate --max-mb 0 -o "$dir/y.plc"
expect 2 "quorvane-cli: the folder '$dir/none' does not exist" -- capture --simulate -o "$dir/none/y.plc"
# No probe on this machine: said clearly (a real probe here would simply be captured for a second).
"$cli" capture --seconds 1 -o "$dir/usb.plc" >/dev/null 2>"$dir/err"
code=$?
if [ "$code" != 0 ] && { [ "$code" != 2 ] || ! grep -qE '^quorvane-cli: .*(probe|USB)' "$dir/err"; }; then
  say "capture without a probe -> exit $code, stderr: $(cat "$dir/err")"
fi

[ "$fail" = 0 ] && echo "capture: all checks passed"
exit $fail
