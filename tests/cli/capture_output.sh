#!/usr/bin/env bash
# capture -o: an existing file is never replaced without --force (nor is any file of a --multi series), the
# .plc extension is matched in any case and kept as given, and a start that fails (a full disk) leaves no
# empty file behind.
set -u
cli=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0
say() { echo "FAIL: $*"; fail=1; }

# case NAME CODE STDERR-LINE-SUBSTRING -- ARGS: exit code and the stderr text (empty: none asked for).
case_() {
  local name=$1 code=$2 text=$3
  shift 4
  timeout 60 "$cli" "$@" >/dev/null 2>"$dir/err"
  local got=$?
  [ "$got" = "$code" ] || say "$name: exit $got, want $code; stderr: $(cat "$dir/err")"
  [ -z "$text" ] || grep -qF -- "$text" "$dir/err" || say "$name: stderr lacks '$text': $(cat "$dir/err")"
}

echo "keep me" >"$dir/old.plc"
case_ "existing file" 2 "quorvane-cli: '$dir/old.plc' exists; --force replaces it" \
  -- capture --simulate --seconds 1 -o "$dir/old.plc"
[ "$(cat "$dir/old.plc")" = "keep me" ] || say "the existing file was touched"

case_ "existing file, --force" 0 "" -- capture --simulate --seconds 1 --force -o "$dir/old.plc"
# A one-second capture on a loaded machine may end before the probe's first frame, and a capture without a
# frame leaves no record file; a file that is there is a record file.
if [ -e "$dir/old.plc" ]; then
  "$cli" decode "$dir/old.plc" >/dev/null 2>"$dir/err" || grep -qF "holds no capture" "$dir/err" ||
    say "the replaced file is not a record file: $(cat "$dir/err")"
fi

# Long enough for frames to arrive on a loaded machine: a capture without one keeps no file.
case_ "upper-case extension" 0 "Wrote $dir/NAME.PLC" -- capture --simulate --seconds 3 -o "$dir/NAME.PLC"
[ -f "$dir/NAME.PLC" ] && [ ! -e "$dir/NAME.PLC.plc" ] && [ ! -e "$dir/NAME.plc" ] ||
  say "NAME.PLC became: $(ls "$dir")"

echo "part three" >"$dir/Ser_0003.Plc"
case_ "a later file of the series exists" 2 "quorvane-cli: '$dir/Ser_0003.Plc' exists; --force replaces it" \
  -- capture --simulate --seconds 1 --multi -o "$dir/Ser.Plc"
[ ! -e "$dir/Ser_0001.Plc" ] || say "the series was begun all the same"

mkfifo "$dir/pipe.plc"
case_ "a FIFO under the name, --force" 2 "quorvane-cli: '$dir/pipe.plc' is not a regular file; it cannot be replaced" \
  -- capture --simulate --seconds 1 --force -o "$dir/pipe.plc"

# A full disk at the start: a file size limit of zero fails the header block's write as a full disk does
# (stderr goes through a pipe, which the limit does not touch).
(
  ulimit -f 0
  trap '' XFSZ
  exec timeout 60 "$cli" capture --simulate --seconds 1 -o "$dir/full.plc"
) 2>&1 >/dev/null | cat >"$dir/err"
code=${PIPESTATUS[0]}
[ "$code" = 2 ] || say "full disk: exit $code: $(cat "$dir/err")"
grep -qF "Creating a record file error." "$dir/err" || say "full disk: no message: $(cat "$dir/err")"
[ ! -e "$dir/full.plc" ] || say "full disk: an empty record file was left behind"

# A folder that may not be written (root may write anywhere, so only as another user).
if [ "$(id -u)" != 0 ]; then
  mkdir "$dir/ro" && chmod 555 "$dir/ro"
  case_ "unwritable folder" 2 "Creating a record file error." -- capture --simulate --seconds 1 -o "$dir/ro/x.plc"
  [ -z "$(ls -A "$dir/ro")" ] || say "unwritable folder: something was left: $(ls -A "$dir/ro")"
fi

[ "$fail" = 0 ] && echo "capture output: all checks passed"
exit $fail
