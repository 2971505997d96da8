#!/usr/bin/env bash
# A script drives a running window (simulated probe, offscreen) with `quorvane-cli remote` on a session bus
# of its own: folder, name, run, wait, stop, and the record file is finished and decodes; run without a
# name and bad names are refused; `watch` prints the VBUS attach and detach lines; without a window every
# request fails clearly.
set -u
cli=$1
app=${3:-}
[ -x "$app" ] || { echo "skipped: no window program"; exit 77; }
command -v dbus-run-session >/dev/null || { echo "skipped: no dbus-run-session"; exit 77; }
"$cli" help 2>&1 | grep -q 'quorvane-cli remote' || { echo "skipped: quorvane-cli has no remote command"; exit 77; }
if [ -z "${QV_REMOTE_TEST_BUS:-}" ]; then
  QV_REMOTE_TEST_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi

dir=$(mktemp -d)
win=""
watcher=""
cleanup() {
  [ -n "$watcher" ] && kill "$watcher" 2>/dev/null
  [ -n "$win" ] && kill "$win" 2>/dev/null && wait "$win" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
fail=0
say() { echo "FAIL: $*"; fail=1; }

expect() {  # expect CODE STDERR-SUBSTRING -- ARGS...
  local code=$1 text=$2
  shift 3
  "$cli" "$@" >/dev/null 2>"$dir/err"
  local got=$?
  if [ "$got" != "$code" ] || ! grep -qF -- "$text" "$dir/err"; then say "$* -> exit $got, stderr: $(cat "$dir/err")"; fi
}

# No window yet.
for req in run stop export watch "name x" "folder $dir"; do
  # shellcheck disable=SC2086
  expect 2 "quorvane-cli: no Quorvane window is running" -- remote $req
done
expect 1 "quorvane-cli: remote: unknown request 'jump'" -- remote jump
expect 1 "quorvane-cli: remote name needs a file name" -- remote name

printf '[PDPLCAPP]\nLaunchDriverInstaller=0\n' >"$dir/profile.ini"
QT_QPA_PLATFORM=offscreen "$app" --settings "$dir/profile.ini" --simulate plug >"$dir/window.log" 2>&1 &
win=$!
owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.quorvane.Quorvane 2>/dev/null | grep -q 'boolean true'
}
for _ in $(seq 200); do owned && break; sleep 0.05; done
owned || { say "the window did not take its bus name: $(cat "$dir/window.log")"; exit 1; }
"$cli" remote watch >"$dir/watch.txt" 2>"$dir/watch.err" &
watcher=$!

expect 3 "quorvane-cli: the window refused: No external record file name is set" -- remote run
mkdir "$dir/rec"
(cd "$dir" && "$cli" remote folder rec) || say "remote folder rec (relative to the caller) refused"
expect 3 "is not a plain file name" -- remote name ../escape
expect 3 "does not exist" -- remote folder "$dir/none"
"$cli" remote name bench || say "remote name bench refused"
ran=0
for _ in $(seq 100); do  # the probe connects on the window's first tick
  if "$cli" remote run 2>"$dir/err"; then ran=1; break; fi
  grep -q 'No probe is connected' "$dir/err" || break
  sleep 0.1
done
[ "$ran" = 1 ] || say "remote run: $(cat "$dir/err")"
sleep 3
"$cli" remote stop || say "remote stop failed"

f="$dir/rec/bench.plc"
[ -f "$f" ] || say "no record file $f: $(ls -la "$dir/rec")"
head -c 10 "$f" | od -An -tx1 | tr -d ' \n' | grep -q '^f0ff0102070102021001$' || say "header block not finished"
"$cli" decode "$f" --format jsonl >"$dir/msgs.jsonl" 2>"$dir/err" || say "decode failed: $(cat "$dir/err")"
n=$(wc -l <"$dir/msgs.jsonl")
[ "$n" -ge 6 ] || say "only $n messages decoded"
# Only a message that Run or Stop cut in two may be incomplete.
bad=$(sed '1d;$d' "$dir/msgs.jsonl" | grep -v '"crc_ok": true')
[ -z "$bad" ] || say "messages without a good CRC: $bad"
# The automatic export: beside the record file, every message of the capture, then the dialog closes.
"$cli" remote export 2>"$dir/err" || say "remote export: $(cat "$dir/err")"
csv="$dir/rec/bench_export.csv"
for _ in $(seq 150); do [ -f "$csv" ] && break; sleep 0.1; done
[ -f "$csv" ] || say "no export file: $(ls "$dir/rec")"
head -n 1 "$csv" | grep -q '^"Timestamp\[us\]","VBUS Voltage\[V\]"' || say "export header: $(head -n 1 "$csv")"
rows=$(grep -c 'GoodCRC' "$csv")
[ "$rows" -gt 0 ] && [ "$rows" = "$(grep -c GoodCRC <("$cli" decode "$f"))" ] || say "export has $rows GoodCRC rows"
# Stop cleared the name: a second run does nothing.
expect 3 "No external record file name is set" -- remote run

# The plugged cable comes and goes: lines alternate, attached at 1 V or more, detached below.
for _ in $(seq 100); do [ "$(wc -l <"$dir/watch.txt")" -ge 3 ] && break; sleep 0.1; done
kill -INT "$watcher"
wait "$watcher"
code=$?
watcher=""
[ "$code" = 0 ] || say "watch ended with $code after an interrupt"
[ "$(wc -l <"$dir/watch.txt")" -ge 3 ] || say "fewer than 3 watch lines: $(cat "$dir/watch.txt" "$dir/watch.err")"
line='(attached|detached) vbus_mv=-?[0-9]+ cc1_mv=-?[0-9]+ cc2_mv=-?[0-9]+'
[ "$(grep -cE "^$line\$" "$dir/watch.txt")" = "$(wc -l <"$dir/watch.txt")" ] || say "odd watch lines: $(cat "$dir/watch.txt")"
awk '{ split($2, v, "="); if ($1 == prev || ($1 == "attached") != (v[2] >= 1000)) exit 1; prev = $1 }' \
  "$dir/watch.txt" || say "watch lines do not alternate with the voltage: $(cat "$dir/watch.txt")"

[ "$fail" = 0 ] && echo "remote: all checks passed"
exit $fail
