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

# Damaged files: refused by the record-file check with exit 4 and one line, decoded without a crash when
# forced: empty, random bytes, all ones, a torn header.
: >"$dir/empty.plc"
head -c 100000 /dev/urandom >"$dir/random.plc"
head -c 64 /dev/zero | tr '\0' '\377' >"$dir/ones.plc"
printf '\xf0\xff' >"$dir/short.plc"
for f in empty random ones short; do
  for cmd in decode stats; do
    "$cli" $cmd "$dir/$f.plc" >/dev/null 2>"$dir/err"
    code=$?
    if [ "$code" -ne 4 ] || [ "$(wc -l <"$dir/err")" -ne 1 ]; then
      echo "FAIL: $cmd $f.plc exit $code: $(cat "$dir/err")"
      fail=1
    fi
  done
  "$cli" decode --force "$dir/$f.plc" >/dev/null 2>"$dir/err" || { echo "FAIL: decode --force $f.plc: $(cat "$dir/err")"; fail=1; }
done
[ $fail -eq 0 ] && echo "decode errors: all cases behave"
exit $fail
