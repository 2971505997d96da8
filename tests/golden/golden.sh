#!/usr/bin/env bash
# Golden cases: small record files made by the synthesizer, each with the committed output of
# `quorvane-cli decode` in three formats.
#
#   golden.sh check QUORVANE_CLI NAME     the synthesizer still writes NAME.plc byte for byte, and every
#                                         decode of it equals the committed one (a missing or an extra line
#                                         fails, shown as a diff)
#   golden.sh bless QUORVANE_CLI [NAME...] rewrites NAME.plc and its expected outputs (all cases without NAME)
set -u
here=$(cd "$(dirname "$0")" && pwd)
mode=${1:-}
cli=${2:-}
shift 2 2>/dev/null || true
if [ "$mode" != check ] && [ "$mode" != bless ] || [ ! -x "$cli" ]; then
  echo "usage: golden.sh check QUORVANE_CLI NAME | golden.sh bless QUORVANE_CLI [NAME...]" >&2
  exit 2
fi

# Outputs compared, as file suffix and decode format.
formats="text:text raw:raw jsonl:jsonl"

# The simulate arguments of a case, from the cases file.
case_args() {
  awk -v n="$1" '$1 == n { $1 = ""; sub(/^ /, ""); print; found = 1 } END { exit !found }' "$here/cases"
}

W=$(mktemp -d)
trap 'rm -rf "$W"' EXIT

# Writes the case's record file to $1 (the synthesizer's one-line summary goes to $W/log).
synthesize() {
  local name=$1 out=$2 args
  args=$(case_args "$name") || { echo "golden: no case '$name' in $here/cases" >&2; return 2; }
  # shellcheck disable=SC2086
  "$cli" simulate $args -o "$out" --force >"$W/log" 2>&1 || { cat "$W/log"; return 1; }
}

if [ "$mode" = bless ]; then
  [ $# -gt 0 ] || set -- $(awk '/^[a-z]/ { print $1 }' "$here/cases")
  for name in "$@"; do
    synthesize "$name" "$here/$name.plc" || exit 1
    for f in $formats; do
      "$cli" decode "$here/$name.plc" --format "${f#*:}" >"$here/$name.${f%%:*}" || exit 1
    done
    echo "blessed $name: $(wc -l <"$here/$name.jsonl") messages"
  done
  exit 0
fi

name=${1:?golden.sh check: no case name}
fail=0
synthesize "$name" "$W/$name.plc" || exit 1
if ! cmp -s "$W/$name.plc" "$here/$name.plc"; then
  echo "FAIL: $name.plc: the synthesizer now writes a different file ($(cmp "$W/$name.plc" "$here/$name.plc" 2>&1 |
    head -1 | sed 's/.* differ: /first difference at /'))"
  fail=1
fi
for f in $formats; do
  expected="$here/$name.${f%%:*}"
  if ! "$cli" decode "$here/$name.plc" --format "${f#*:}" >"$W/out" 2>"$W/err"; then
    echo "FAIL: decode --format ${f#*:} exited with an error: $(cat "$W/err")"
    fail=1
    continue
  fi
  if ! diff -u --label "expected $name.${f%%:*}" --label "decode --format ${f#*:}" "$expected" "$W/out" >"$W/diff"; then
    echo "FAIL: decode --format ${f#*:} differs from $name.${f%%:*} (-: expected line missing, +: extra line):"
    cat "$W/diff"
    fail=1
  fi
done
[ $fail -eq 0 ] && echo "golden $name: record file and $(wc -l <"$here/$name.jsonl") messages in every format as committed"
exit $fail
