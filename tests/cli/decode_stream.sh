# Lines written while the file decodes are those written after the whole decode, byte for byte: every
# simulated scenario over a few blocks, the golden cases and the real captures, in every format, filtered
# and cut by
# count too.
cli="$1"
shared="$2"
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
files=()
for s in negotiate long stress live plug swap faults extended powers; do
  "$cli" simulate "$s" -o "$tmp/$s.plc" --mb 3 >/dev/null || exit 1
  files+=("$tmp/$s.plc")
done
files+=("$here"/golden/*.plc)
[ -d "$shared/captures" ] && files+=("$shared"/captures/*.plc)
fail=0
for f in "${files[@]}"; do
  for args in "" "--format csv --time us" "--format raw" "--format jsonl" "--filter sender=sink -c 40" \
              "--format jsonl --filter crc=bad --from 100ms"; do
    "$cli" decode $args "$f" >"$tmp/streamed" 2>"$tmp/streamed.err"
    rc1=$?
    "$cli" decode --no-stream $args "$f" >"$tmp/whole" 2>"$tmp/whole.err"
    rc2=$?
    if [ $rc1 != $rc2 ] || ! cmp -s "$tmp/streamed" "$tmp/whole" || ! cmp -s "$tmp/streamed.err" "$tmp/whole.err"; then
      echo "$(basename "$f"): 'decode $args' streamed differs from the whole decode (exit $rc1, $rc2)"
      diff "$tmp/streamed" "$tmp/whole" | head -5
      fail=1
    fi
  done
done
exit $fail
