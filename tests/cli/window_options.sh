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
exit $fail
