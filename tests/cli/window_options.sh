#!/usr/bin/env bash
# The window program's --help and --version answer without any display (a desktop's menu, a manual page
# made from the help, a script asking the version), and agree with the CLI's version; an unknown option is a
# usage error.
# Usage: window_options.sh QUORVANE_CLI SHARED_DIR [QUORVANE]
set -u
cli=$1
window=${3:-}
[ -n "$window" ] || { echo "skipped: the window program is not built"; exit 77; }
fail=0
no() { echo "FAIL: $*"; fail=1; }

# xcb without a display would abort the program if it touched the window system.
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb)
for opt in --help -h; do
  out=$("${nodisplay[@]}" "$window" "$opt" 2>&1) || no "$opt: exit $?"
  grep -q '^usage: quorvane \[--settings FILE.ini\] \[--simulate \[SCENARIO\]\] \[FILE...\]$' <<<"$out" || no "$opt: $out"
  grep -q -- '--version' <<<"$out" || no "$opt does not list --version"
  grep -q 'negotiate' <<<"$out" || no "$opt does not list the scenarios"
done
out=$("${nodisplay[@]}" "$window" --settings /nonexistent/x.ini --version 2>&1) || no "--version: exit $?"
[ "$out" = "quorvane $("$cli" --version | sed 's/^quorvane-cli //')" ] || no "--version: '$out'"

out=$(QT_QPA_PLATFORM=offscreen "$window" --frobnicate 2>&1)
rc=$?
[ "$rc" -eq 1 ] || no "unknown option: exit $rc"
grep -q '^quorvane: unknown option --frobnicate$' <<<"$out" || no "unknown option: $out"
grep -q '^usage: quorvane ' <<<"$out" || no "unknown option without the usage: $out"

# Several files, as a desktop passes them: the first opens here, each further one in a program of its own
# started with the same settings file.
dir=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$dir"' EXIT
for f in a b; do "$cli" simulate negotiate -o "$dir/$f.plc" --seconds 1 >/dev/null || no "simulate $f"; done
QT_QPA_PLATFORM=offscreen "$window" --settings "$dir/s.ini" "$dir/a.plc" "$dir/b.plc" >/dev/null 2>&1 &
pids+=($!)
second=""
for _ in $(seq 300); do
  second=$(pgrep -f -- "--settings $dir/s.ini $dir/b.plc\$") && break
  kill -0 "${pids[0]}" 2>/dev/null || break
  sleep 0.1
done
[ -n "$second" ] && pids+=($second) || no "no window of its own for the second file"
kill -0 "${pids[0]}" 2>/dev/null || no "the first window did not stay open"
exit $fail
