# Every output byte of a decode on worker threads is that of the one-thread decode: the golden cases, the
# real captures (when the shared folder is there) and a few blocks of dense traffic, in every format.
cli="$1"
shared="$2"
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
"$cli" simulate stress -o "$tmp/stress.plc" --mb 3 >/dev/null || exit 1
files=("$tmp/stress.plc" "$here"/golden/*.plc)
[ -d "$shared/captures" ] && files+=("$shared"/captures/*.plc)
fail=0
for f in "${files[@]}"; do
  for args in "decode" "decode --format raw" "decode --format jsonl --tolerant" "stats"; do
    QV_DECODE_THREADS=1 "$cli" $args "$f" >"$tmp/one" 2>&1
    for n in 2 4; do
      QV_DECODE_THREADS=$n "$cli" $args "$f" >"$tmp/many" 2>&1
      if ! cmp -s "$tmp/one" "$tmp/many"; then
        echo "$(basename "$f"): '$args' on $n threads differs from one thread"
        diff "$tmp/one" "$tmp/many" | head -5
        fail=1
      fi
    done
  done
done
exit $fail
