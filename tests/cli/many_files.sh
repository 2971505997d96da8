#!/bin/bash
# Commands over several files: in parallel (--jobs) the same bytes as one file at a time, each line naming
# its file; a bad file among them gets its one error line, the others are still reported, the exit is not 0.
cli="$1"
shared="$2"
here=$(cd "$(dirname "$0")/../.." && pwd)
W=$(mktemp -d)
trap 'rm -rf "$W"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

files=("$here"/tests/golden/*.plc)
[ -d "$shared/captures" ] && files+=("$shared"/captures/*.plc)
for cmd in "stats" "stats --format json" "contracts" "contracts --format jsonl"; do
  : >"$W/one"
  for f in "${files[@]}"; do
    # shellcheck disable=SC2086
    "$cli" $cmd "$f" >"$W/single" || bad "$cmd $f: exit $?"
    case "$cmd" in
      *json*) python3 -c '
import json, sys
for line in open(sys.argv[1]):
    j = json.loads(line)
    print(json.dumps({"file": sys.argv[2], **j}, separators=(",", ":"), ensure_ascii=False))' "$W/single" "$f" >>"$W/one" ;;
      *) sed "s|^|$f: |" "$W/single" >>"$W/one" ;;
    esac
  done
  # shellcheck disable=SC2086
  "$cli" $cmd "${files[@]}" --jobs 4 >"$W/many" || bad "$cmd --jobs 4: exit $?"
  cmp -s "$W/one" "$W/many" || bad "$cmd: four jobs differ from one file at a time: $(diff "$W/one" "$W/many" | head -3)"
  # shellcheck disable=SC2086
  "$cli" $cmd "${files[@]}" --jobs 1 | cmp -s - "$W/many" || bad "$cmd: one job differs from four"
done

python3 - "$here/tests/golden/contract.plc" "$cli" <<'PY' || fail=1
import json, subprocess, sys
j = json.loads(subprocess.run([sys.argv[2], "stats", sys.argv[1], "--format", "json"], capture_output=True, check=True, text=True).stdout)
types = j["messageTypes"]
if types.get("Source_Capabilities") != 1 or "GoodCRC" not in types or j["packets"] != j["total"]:
    sys.exit(f"FAIL: stats json of the golden contract: {j}")
PY

echo "not a record file" >"$W/bad.plc"
"$cli" stats "${files[0]}" "$W/bad.plc" "${files[1]}" --jobs 3 >"$W/out" 2>"$W/err"
rc=$?
[ "$rc" = 4 ] || bad "stats with a bad file exits $rc"
[ "$(wc -l <"$W/err")" = 1 ] || bad "stats with a bad file: $(cat "$W/err")"
grep -q "^${files[1]}: total " "$W/out" || bad "stats stopped at the bad file"
exit $fail
