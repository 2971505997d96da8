#!/usr/bin/env bash
# The option parser: --help per command (on stdout, exit 0, every option listed), --version, and the
# parser's own findings as the command's one-line usage errors (exit 1).
set -u
cli=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

"$cli" --version >"$dir/out" 2>"$dir/err" || bad "--version exits $?"
grep -qx 'quorvane-cli [0-9][0-9.]*' "$dir/out" || bad "--version prints: $(cat "$dir/out")"

# Each command's help names its usage line and every option it takes.
while read -r cmd options; do
  "$cli" "$cmd" --help >"$dir/out" 2>"$dir/err" || bad "$cmd --help exits $?"
  [ -s "$dir/err" ] && bad "$cmd --help writes to stderr: $(cat "$dir/err")"
  head -n 1 "$dir/out" | grep -q "^usage: quorvane-cli $cmd " || bad "$cmd --help starts: $(head -n 1 "$dir/out")"
  for o in $options; do grep -qE -- "(^|[ ,])$o( |$)" "$dir/out" || bad "$cmd --help does not list $o"; done
  "$cli" help "$cmd" | cmp -s - "$dir/out" || bad "help $cmd differs from $cmd --help"
done <<'LIST'
decode --format --columns --time --filter --from --to --count --force --tolerant
contracts --format --jobs
stats --format --jobs --tolerant
fields --header --ext-header --object --block --block-object --tolerant
export -o --items --from --to --columns --reverse-current --force --tolerant
simulate --output --seconds --mb --seed --force
capture -o --simulate --seconds --max-mb --multi --usb-ids
stitch --through -o --force
remote --window
LIST

expect() {  # expect STDERR-LINE -- ARGS...: exit 1 and exactly this one line
  local text=$1
  shift 2
  "$cli" "$@" >"$dir/out" 2>"$dir/err"
  local got=$?
  [ "$got" = 1 ] && [ "$(cat "$dir/err")" = "$text" ] || bad "$* -> exit $got, stderr: $(cat "$dir/err")"
}
expect "quorvane-cli: --format needs a value" -- decode x.plc --format
expect "quorvane-cli: decode: unknown option '--bogus'" -- decode --bogus x.plc
expect "quorvane-cli: decode: --jobs '0' is not a number from 1 to 1024" -- decode a.plc b.plc --jobs 0
expect "quorvane-cli: stats: usage: stats FILE.plc... [--format text|json] [--jobs N] [--tolerant]" -- stats -x
expect "quorvane-cli: export: -o needs a value" -- export x.plc -o
expect "quorvane-cli: fields: --object needs an object number from 1" -- fields x.plc 1 --object
expect "quorvane-cli: simulate: unexpected argument 'b'" -- simulate a b -o q.plc
expect "quorvane-cli: decode: filter: no message type 'Reqest' in 'type=Reqest'" -- decode x.plc --filter type=Reqest
expect "quorvane-cli: decode: --count 'x' is not a number from 0" -- decode x.plc -c x
expect "quorvane-cli: decode: no column 'nope' (use default, all, or column ids, keys or titles separated by commas; \`help decode\` lists them)" -- decode x.plc --columns time,nope
expect "quorvane-cli: help: no command 'nosuch' (quorvane-cli --help lists them)" -- help nosuch

# Asked for, the command list goes to stdout; the overwrite rule holds for every writing command.
"$cli" --help >"$dir/out" 2>"$dir/err" && [ -s "$dir/out" ] && [ ! -s "$dir/err" ] || bad "--help is not on stdout"
"$cli" help decode | grep -q ' 21  description ' || bad "help decode does not list the columns"
"$cli" simulate negotiate -o "$dir/w.plc" --seconds 1 >/dev/null || bad "simulate a new file"
for args in "simulate negotiate -o $dir/w.plc --seconds 1" "export $dir/w.plc -o $dir/w.plc.csv"; do
  : >"$dir/w.plc.csv.keep"
  [ -e "$dir/w.plc.csv" ] || "$cli" export "$dir/w.plc" -o "$dir/w.plc.csv" 2>/dev/null || bad "first export"
  cp "$dir/w.plc" "$dir/before.plc"
  # shellcheck disable=SC2086
  "$cli" $args >/dev/null 2>"$dir/err"
  got=$?
  [ "$got" = 2 ] && grep -q "exists (--force replaces it)" "$dir/err" || bad "$args over a file: exit $got: $(cat "$dir/err")"
  cmp -s "$dir/w.plc" "$dir/before.plc" || bad "$args changed the file it refused"
  # shellcheck disable=SC2086
  "$cli" $args --force >/dev/null 2>"$dir/err" || bad "$args --force: $(cat "$dir/err")"
done
expect "quorvane-cli: capture: unknown argument 'extra'" -- capture -o y.plc extra
# A value that starts with '-' is still the option's value.
"$cli" simulate negotiate -o "$dir/n.plc" --seconds 1 >/dev/null || bad "simulate for the time check"
"$cli" export "$dir/n.plc" -o "$dir/x.csv" --from -1ms --to 1s 2>"$dir/err" || bad "export --from -1ms: $(cat "$dir/err")"

[ $fail -eq 0 ] && echo "options: all cases behave"
exit $fail
