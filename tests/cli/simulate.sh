#!/usr/bin/env bash
# quorvane-cli simulate: record files of the right shape, deterministic per seed, and its errors.
set -u
cli=${1:?usage: simulate.sh QUORVANE_CLI [SHARED_DIR]}
W=$(mktemp -d)
trap 'rm -rf "$W"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }
size() { stat -c %s "$1"; }

# Successful runs: exit 0, whole frames after the header block, the finished header at the front.
"$cli" simulate negotiate -o "$W/a.plc" >/dev/null || bad "negotiate exited $?"
"$cli" simulate negotiate -o "$W/b.plc" --seed 1 >/dev/null || bad "negotiate --seed 1 exited $?"
"$cli" simulate negotiate -o "$W/c.plc" --seed 2 >/dev/null || bad "negotiate --seed 2 exited $?"
s=$(size "$W/a.plc")
[ $((s % 64)) -eq 0 ] && [ "$s" -gt 6400 ] || bad "negotiate file size $s"
[ "$(head -c 6 "$W/a.plc" | od -An -tx1 | tr -d ' \n')" = "f0ff01020701" ] || bad "header block"
cmp -s "$W/a.plc" "$W/b.plc" || bad "same seed, different files"
cmp -s "$W/a.plc" "$W/c.plc" && bad "different seeds, same file"

"$cli" simulate stress -o "$W/s.plc" --mb 1 >/dev/null || bad "stress --mb 1 exited $?"
[ "$(size "$W/s.plc")" -eq $((1048576 + 64)) ] || bad "stress --mb 1 size $(size "$W/s.plc")"
# Tag 4 holds the capture byte count (bytes 26..33).
[ "$(od -An -tu4 -j26 -N4 "$W/s.plc" | tr -d ' ')" = "1048576" ] || bad "capture byte count tag"
"$cli" simulate long -o "$W/l.plc" --seconds 2.5 >/dev/null || bad "long --seconds exited $?"
"$cli" simulate live -o "$W/v.plc" --seconds 3 >/dev/null || bad "live --seconds exited $?"
[ "$(size "$W/v.plc")" -gt "$(size "$W/l.plc")" ] || bad "live shorter than idle long"

# Errors: one line on stderr starting "quorvane-cli: ", exit 1 for usage, 2 for input/output.
while IFS='|' read -r want args; do
  # shellcheck disable=SC2086
  "$cli" simulate $args >"$W/out" 2>"$W/err"
  rc=$?
  [ "$rc" -eq "$want" ] || bad "simulate $args: exit $rc, wanted $want"
  [ "$(wc -l <"$W/err")" -eq 1 ] && grep -q '^quorvane-cli: ' "$W/err" || bad "simulate $args: stderr: $(cat "$W/err")"
done <<LIST
1|
1|negotiate
1|nonsense -o $W/x.plc
1|negotiate -o $W/x.plc --seconds 1 --mb 1
1|negotiate -o $W/x.plc --seconds -1
1|negotiate -o $W/x.plc --mb abc
1|negotiate -o $W/x.plc --seed
1|negotiate -o $W/x.plc --bogus
1|negotiate extra -o $W/x.plc
2|negotiate -o $W/no/such/folder/x.plc
LIST
exit $fail
