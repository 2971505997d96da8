#!/usr/bin/env bash
# --tolerant on a real capture whose charger the strict rules mostly reject (lopsided duty cycle): every
# message the independent reference decoder found comes back with its bytes, the recovered ones marked;
# without the option nothing is marked, and the other commands take it too.
cli=$1
shared=$2
caps=$shared/captures
name=zy12pds_sink_module-65w_noname_supply
if [ ! -f "$caps/$name.plc" ] || [ ! -f "$caps/$name.ref.jsonl" ]; then
  echo "skipped: no captures folder at $caps"
  exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0

"$cli" decode "$caps/$name.plc" --format jsonl --tolerant >"$dir/on.jsonl" || { echo "FAIL: decode --tolerant"; fail=1; }
"$cli" decode "$caps/$name.plc" --format jsonl >"$dir/off.jsonl" || { echo "FAIL: decode"; fail=1; }
python3 - "$caps/$name.ref.jsonl" "$dir/on.jsonl" "$dir/off.jsonl" <<'PY' || fail=1
import json, sys
ref = [json.loads(l) for l in open(sys.argv[1]) if l.strip()]
on = [json.loads(l) for l in open(sys.argv[2]) if l.strip()]
off = [json.loads(l) for l in open(sys.argv[3]) if l.strip()]
bad = []
if any('recovered' in p for p in off):
    bad.append('a message is marked recovered without --tolerant')
for r in ref:
    match = [p for p in on if p['cc'] == r['line'] and abs(p['time_us'] - r['start_us']) <= 30]
    if len(match) != 1 or not match[0]['crc_ok'] or match[0]['bytes'] != r['bytes']:
        bad.append('reference message at %s us: %r' % (r['start_us'], match))
recovered = sum(1 for p in on if p.get('recovered'))
strict = sum(1 for p in off if p['crc_ok'])
if recovered + strict != len(ref) or recovered == 0:
    bad.append('%d recovered + %d strict, %d in the reference' % (recovered, strict, len(ref)))
for b in bad: print('FAIL:', b)
sys.exit(1 if bad else 0)
PY

# The other decoding commands take the option; stats counts what it recovers as messages with a preamble.
lost() { "$cli" stats "$caps/$name.plc" "$@" | awk '$1 == "noPreamble" { print $2 }'; }
[ "$(lost --tolerant)" -lt "$(lost)" ] || { echo "FAIL: stats --tolerant: as many messages without a preamble"; fail=1; }
"$cli" fields "$caps/$name.plc" 0 --tolerant >"$dir/fields.txt" && grep -q "Source_Capabilities" "$dir/fields.txt" ||
  { echo "FAIL: fields --tolerant: $(head -3 "$dir/fields.txt")"; fail=1; }
"$cli" export "$caps/$name.plc" -o "$dir/x.csv" --columns all --tolerant &&
  [ "$(grep -c '"Recovered"' "$dir/x.csv")" -ge 8 ] || { echo "FAIL: export --tolerant lacks the Recovered cells"; fail=1; }

[ $fail -eq 0 ] && echo "tolerant: every reference message decoded"
exit $fail
