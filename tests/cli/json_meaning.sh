#!/bin/bash
# decode --format jsonl against docs/message.schema.json (every line of the golden captures and the shared
# real ones), and `contracts` on the shared captures: one JSON object per negotiation, text and JSON alike.
cli="$1"
shared="$2"
here=$(cd "$(dirname "$0")/../.." && pwd)
python3 -c 'import jsonschema' 2>/dev/null || { echo "skipped: python3-jsonschema is not installed (scripts/install-deps)"; exit 77; }
W=$(mktemp -d)
trap 'rm -rf "$W"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

files=("$here"/tests/golden/*.plc)
[ -d "$shared/captures" ] && files+=("$shared"/captures/*.plc)
for plc in "${files[@]}"; do
  "$cli" decode "$plc" --format jsonl >"$W/$(basename "$plc").jsonl" || bad "decode $plc: exit $?"
done
python3 - "$here/docs/message.schema.json" "$W"/*.jsonl <<'PY' || fail=1
import json, sys, jsonschema
schema = json.load(open(sys.argv[1]))
cls = jsonschema.validators.validator_for(schema)
cls.check_schema(schema)
validator = cls(schema)
bad = 0
lines = 0
for path in sys.argv[2:]:
    for n, line in enumerate(open(path, encoding="utf-8"), 1):
        lines += 1
        for error in validator.iter_errors(json.loads(line)):
            print(f"FAIL: {path}:{n}: {error.json_path}: {error.message}")
            bad += 1
            break
if lines < 100:
    print(f"FAIL: only {lines} lines validated")
    bad += 1
sys.exit(1 if bad else 0)
PY

# A Source_Capabilities of the golden contract names its objects with numbers.
python3 - "$W/contract.plc.jsonl" <<'PY' || fail=1
import json, sys
caps = [m for m in map(json.loads, open(sys.argv[1])) if m["message"] == "Source_Capabilities"]
if not caps:
    sys.exit("FAIL: no Source_Capabilities in the golden contract")
first = caps[0]["objects"][0]
if first.get("kind") != "Fixed" or first.get("voltage_v") != 5.0 or caps[0]["sender"] != "Source":
    sys.exit(f"FAIL: first offered object reads {first}")
PY

if [ -d "$shared/captures" ]; then
  "$cli" contracts "$shared"/captures/*.plc --format jsonl >"$W/contracts.jsonl" || bad "contracts jsonl: exit $?"
  "$cli" contracts "$shared"/captures/*.plc >"$W/contracts.txt" || bad "contracts text: exit $?"
  [ "$(wc -l <"$W/contracts.jsonl")" = "$(wc -l <"$W/contracts.txt")" ] || bad "contracts: text and JSON differ in count"
  python3 -c '
import json, sys
for line in open(sys.argv[1]):
    j = json.loads(line)
    assert "file" in j and "offer" in j and "answer" in j, line
' "$W/contracts.jsonl" || bad "contracts: a JSON line without its keys"
fi

# A bad file among good ones: its one error line, the others still reported, a non-zero exit at the end.
echo "not a record file" >"$W/bad.plc"
"$cli" contracts "$here/tests/golden/contract.plc" "$W/bad.plc" "$here/tests/golden/swap.plc" >"$W/out" 2>"$W/err"
rc=$?
[ "$rc" -ne 0 ] || bad "contracts with a bad file exits 0"
[ "$(wc -l <"$W/err")" = 1 ] || bad "contracts with a bad file: $(cat "$W/err")"
grep -q "^$here/tests/golden/swap.plc: " "$W/out" || bad "contracts stopped at the bad file"
exit $fail
