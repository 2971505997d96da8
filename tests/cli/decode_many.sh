# decode over several files: one table whose lines name their file, the same bytes as the files decoded one
# at a time, in argument order whatever --jobs says; a bad file gets its error line and a non-zero exit
# while the others are still decoded; `-` is the standard input.
cli="$1"
shared="$2"
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
cp "$here"/golden/*.plc "$tmp"/
[ -d "$shared/captures" ] && cp "$shared"/captures/*.plc "$tmp"/
cd "$tmp" || exit 1
files=(*.plc)
fail=0
bad() { echo "FAIL: $*"; fail=1; }
for fmt in text csv raw jsonl; do
  : >one
  case $fmt in
    text) "$cli" decode "${files[0]}" | head -1 | sed 's/^/File\t/' >one ;;
    csv) "$cli" decode --format csv "${files[0]}" | head -1 | sed 's/^/"File",/' >one ;;
  esac
  for f in "${files[@]}"; do
    "$cli" decode --format $fmt "$f" >single || bad "$fmt $f: exit $?"
    case $fmt in
      text) tail -n +2 single | sed "s|^|$f\t|" ;;
      csv) tail -n +2 single | sed "s|^|\"$f\",|" ;;
      raw) sed "s|^|$f: |" single ;;
      jsonl) sed "s|^{|{\"file\": \"$f\", |" single ;;
    esac >>one
  done
  "$cli" decode --format $fmt "${files[@]}" --jobs 4 >many4 || bad "$fmt --jobs 4: exit $?"
  "$cli" decode --format $fmt "${files[@]}" --jobs 1 >many1 || bad "$fmt --jobs 1: exit $?"
  cmp -s one many4 || bad "$fmt: four jobs differ from one file at a time: $(diff one many4 | head -3)"
  cmp -s many1 many4 || bad "$fmt: one job differs from four"
done
# A bad file in the middle: its one line, the others' output, exit 2.
"$cli" decode --format raw contract.plc missing.plc swap.plc >out 2>err
rc=$?
[ $rc = 2 ] || bad "a missing file among others: exit $rc"
[ "$(wc -l <err)" = 1 ] && grep -q "missing.plc" err || bad "a missing file among others: $(cat err)"
grep -q '^contract.plc: ' out && grep -q '^swap.plc: ' out || bad "the good files around a missing one were not decoded"
# `-` is the standard input, named as such.
"$cli" decode --format jsonl - swap.plc <contract.plc >out || bad "stdin among files: exit $?"
grep -q '^{"file": "-", "index": 0' out && grep -q '^{"file": "swap.plc"' out || bad "stdin among files: $(head -c 200 out)"
# A file name that is not UTF-8 (any bytes are a Linux name) and one with a quote: each line is still valid
# JSON, the name escaped as every other text, the bad byte replaced.
cp contract.plc $'odd\xff"name.plc'
"$cli" decode --format jsonl swap.plc $'odd\xff"name.plc' >out || bad "a name that is not UTF-8: exit $?"
python3 - out <<'PY' || bad "a name that is not UTF-8: $(tail -c 200 out)"
import json, sys
names = {json.loads(line)["file"] for line in open(sys.argv[1], encoding="utf-8")}
assert names == {"swap.plc", 'odd\ufffd"name.plc'}, names
PY
exit $fail
