#!/usr/bin/env bash
# --memory-limit MB on every command that decodes a record file: a limit the capture exceeds stops the decode
# with exit 5 and the usual one line, what was decoded still goes out; a limit it fits in changes nothing;
# a bad value is a usage error.
set -u
cli=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0
say() { echo "FAIL: $*"; fail=1; }

"$cli" simulate stress -o "$dir/cap.plc" --mb 8 >/dev/null 2>&1 || { echo "FAIL: simulate"; exit 1; }
"$cli" decode "$dir/cap.plc" >"$dir/whole" 2>/dev/null || say "decode without a limit"

for cmd in decode stats fields export; do
  extra=()
  [ "$cmd" = fields ] && extra=(0)
  [ "$cmd" = export ] && extra=(-o "$dir/out.csv" --force)
  "$cli" "$cmd" "$dir/cap.plc" "${extra[@]}" --memory-limit 1 >"$dir/out" 2>"$dir/err"
  rc=$?
  [ "$rc" = 5 ] || say "$cmd --memory-limit 1: exit $rc, want 5; $(cat "$dir/err")"
  [ "$(wc -l <"$dir/err")" = 1 ] || say "$cmd --memory-limit 1: $(wc -l <"$dir/err") lines on stderr"
  grep -q "Decoding stopped at the memory limit of 1 MB" "$dir/err" || say "$cmd: $(cat "$dir/err")"
  rm -f "$dir/out.csv"
  "$cli" "$cmd" "$dir/cap.plc" "${extra[@]}" --memory-limit 100000 >/dev/null 2>"$dir/err" ||
    say "$cmd --memory-limit 100000: $(cat "$dir/err")"
  rm -f "$dir/out.csv"
  for bad in 0 -3 x 1.5; do
    "$cli" "$cmd" "$dir/cap.plc" "${extra[@]}" --memory-limit "$bad" >/dev/null 2>"$dir/err"
    rc=$?
    [ "$rc" = 1 ] || say "$cmd --memory-limit $bad: exit $rc, want 1"
  done
done
# What was decoded up to the limit is printed: a leading part of the whole list.
"$cli" decode "$dir/cap.plc" --memory-limit 1 >"$dir/part" 2>/dev/null
n=$(wc -l <"$dir/part")
[ "$n" -gt 1 ] && [ "$n" -lt "$(wc -l <"$dir/whole")" ] || say "decode --memory-limit 1 printed $n lines"
head -n "$n" "$dir/whole" | cmp -s - "$dir/part" || say "the part decoded is not the start of the whole list"

[ "$fail" = 0 ] && echo "memory_limit: all checks passed"
exit $fail
