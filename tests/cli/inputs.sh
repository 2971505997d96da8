#!/usr/bin/env bash
# What the reading commands take as input: a pipe or FIFO is read to its end (every message decoded), a FIFO
# without a writer never blocks, no file (a directory, a device) and no record file (text, random bytes,
# empty, header only) each give one line and their exit code; a file cut inside a frame decodes what it
# holds and says so; --force decodes a refused file anyway.
set -u
cli=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0
say() { echo "FAIL: $*"; fail=1; }

"$cli" simulate negotiate -o "$dir/cap.plc" >/dev/null 2>&1 || { echo "FAIL: simulate"; exit 1; }
"$cli" decode "$dir/cap.plc" >"$dir/want" 2>/dev/null || { echo "FAIL: decode of the capture"; exit 1; }
total=$(($(wc -l <"$dir/want") - 1))  # less the column heads
[ "$total" -ge 5 ] || say "the capture holds only $total messages"
size=$(stat -c %s "$dir/cap.plc")
head -c $((size - 64 + 10)) "$dir/cap.plc" >"$dir/cut.plc"
head -c 64 "$dir/cap.plc" >"$dir/header.plc"
: >"$dir/empty.plc"
for i in $(seq 60); do echo "VBUS 20.1 V, 2.95 A; Request accepted, PS_RDY after 180 ms."; done >"$dir/text.plc"
head -c 100000 /dev/urandom >"$dir/random.plc"
printf 'x' | dd of="$dir/random.plc" conv=notrunc status=none  # never an F0 FF start by chance
mkdir "$dir/folder"
mkfifo "$dir/fifo" "$dir/fifo-idle"

# run NAME CODE STDOUT-LINES STDERR-LINE -- shell command: the command must end within 10 s (nothing blocks),
# with its exit code, the number of stdout lines (- for any) and stderr exactly that line (empty for none).
run() {
  local name=$1 code=$2 lines=$3 line=$4
  shift 5
  timeout 10 bash -c "$*" >"$dir/out" 2>"$dir/err"
  local got=$?
  [ "$got" = 124 ] && { say "$name: still running after 10 s"; return; }
  [ "$got" = "$code" ] || say "$name: exit $got, want $code; stderr: $(cat "$dir/err")"
  [ "$lines" = - ] || [ "$(wc -l <"$dir/out")" = "$lines" ] || say "$name: $(wc -l <"$dir/out") lines out, want $lines"
  [ "$(cat "$dir/err")" = "$line" ] || say "$name: stderr '$(cat "$dir/err")', want '$line'"
}
c="$cli"
d="$dir"
n=$((total + 1))
run "pipe as /dev/stdin" 0 "$n" "" -- "cat '$d/cap.plc' | '$c' decode /dev/stdin"
run "pipe as -" 0 "$n" "" -- "cat '$d/cap.plc' | '$c' decode -"
run "redirect as -" 0 "$n" "" -- "'$c' decode - <'$d/cap.plc'"
run "pipe, stats" 0 - "" -- "cat '$d/cap.plc' | '$c' stats -"
run "pipe, export" 0 - "" -- "cat '$d/cap.plc' | '$c' export - -o '$d/piped.csv'"
run "FIFO with data" 0 "$n" "" -- "cat '$d/cap.plc' >'$d/fifo' & '$c' decode '$d/fifo'"
run "FIFO without writer" 4 0 "quorvane-cli: '$d/fifo-idle': nothing came through the pipe; it holds no capture" \
  -- "'$c' decode '$d/fifo-idle'"
run "empty pipe" 4 0 "quorvane-cli: stdin: nothing came through the pipe; it holds no capture" -- "printf '' | '$c' decode -"
run "directory" 2 0 "quorvane-cli: cannot open '$d/folder': Is a directory" -- "'$c' decode '$d/folder'"
run "/dev/null" 2 0 "quorvane-cli: cannot open '/dev/null': Is a device, not a file" -- "'$c' decode /dev/null"
run "text" 4 0 "quorvane-cli: '$d/text.plc': Not a record file: it does not begin with a record-file header block (--force decodes it anyway)" \
  -- "'$c' decode '$d/text.plc'"
run "random" 4 0 "quorvane-cli: '$d/random.plc': Not a record file: it does not begin with a record-file header block (--force decodes it anyway)" \
  -- "'$c' decode '$d/random.plc'"
run "text through a pipe" 4 0 "quorvane-cli: stdin: Not a record file: it does not begin with a record-file header block (--force decodes it anyway)" \
  -- "cat '$d/text.plc' | '$c' decode -"
run "empty" 4 0 "quorvane-cli: '$d/empty.plc': The file is empty; it holds no capture" -- "'$c' stats '$d/empty.plc'"
run "header only" 4 0 "quorvane-cli: '$d/header.plc': The file holds no capture: no probe frame follows its header block" \
  -- "'$c' fields '$d/header.plc' 0"
run "forced header only" 0 1 "" -- "'$c' decode --force '$d/header.plc'"
run "forced text" 0 - "" -- "'$c' decode --force '$d/text.plc'"
cut_total=$(($("$cli" decode --force "$dir/cut.plc" 2>/dev/null | wc -l) - 1))
[ "$cut_total" -ge $((total - 1)) ] || say "the cut file decodes only $cut_total of $total messages"
run "cut short" 0 $((cut_total + 1)) \
  "quorvane-cli: $d/cut.plc: The file was cut short: it ends 10 bytes into a frame at offset $((size - 64)); the $cut_total messages before that are shown" \
  -- "'$c' decode '$d/cut.plc'"
# A series is joined from files: a FIFO is neither its base nor one of its members (reading it would block).
run "stitch of a FIFO" 2 0 "quorvane-cli: stitch: cannot read '$d/fifo-idle': Is a pipe or FIFO, not a file" \
  -- "'$c' stitch '$d/fifo-idle'"
mkdir "$dir/series"
cp "$dir/cap.plc" "$dir/series/Cap_0001.plc"
mkfifo "$dir/series/Cap_0002.plc"
run "stitch past a FIFO" 2 0 "quorvane-cli: stitch: no file follows Cap_0001.plc in its series" \
  -- "'$c' stitch '$d/series/Cap_0001.plc'"
# Nothing of the spooled streams is left in the temporary folder.
run "no leftovers" 0 "$n" "" -- "cat '$d/cap.plc' | TMPDIR='$d/folder' '$c' decode -"
[ -z "$(ls -A "$dir/folder")" ] || say "the spooled stream was left behind: $(ls -A "$dir/folder")"

[ "$fail" = 0 ] && echo "inputs: all checks passed"
exit $fail
