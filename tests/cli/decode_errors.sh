#!/usr/bin/env bash
# Bad input: a clear one-line message and the documented exit codes, never a crash.
set -u
cli=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0
expect() {  # expect CODE STDERR-SUBSTRING -- ARGS...
  local code=$1 text=$2
  shift 3
  "$cli" "$@" >"$dir/out" 2>"$dir/err"
  local got=$?
  if [ "$got" != "$code" ] || ! grep -qF -- "$text" "$dir/err"; then
    echo "FAIL: $* -> exit $got, stderr: $(cat "$dir/err")"
    fail=1
  fi
}
expect 2 "quorvane-cli: cannot open '$dir/none.plc': No such file or directory" -- decode "$dir/none.plc"
expect 2 "quorvane-cli: cannot open '$dir': Is a directory" -- decode "$dir"
expect 1 "quorvane-cli: unknown command 'nonsense'" -- nonsense
expect 1 "quorvane-cli: decode: no record file given" -- decode
expect 1 "quorvane-cli: decode: unknown format 'xml'" -- decode x.plc --format xml

# Damaged files decode without crashing: empty, random bytes, truncated, header only.
: >"$dir/empty.plc"
head -c 100000 /dev/urandom >"$dir/random.plc"
head -c 64 /dev/zero | tr '\0' '\377' >"$dir/ones.plc"
printf '\xf0\xff' >"$dir/short.plc"
for f in empty random ones short; do
  "$cli" decode "$dir/$f.plc" >/dev/null 2>"$dir/err"
  code=$?
  if [ "$code" -ne 0 ]; then echo "FAIL: decode $f.plc exit $code: $(cat "$dir/err")"; fail=1; fi
  "$cli" stats "$dir/$f.plc" >/dev/null 2>&1 || { echo "FAIL: stats $f.plc"; fail=1; }
done
[ $fail -eq 0 ] && echo "decode errors: all cases behave"
exit $fail
