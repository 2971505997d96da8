#!/usr/bin/env bash
# sigrok sessions: `import` converts, decode/stats/fields/export take a .sr directly, damaged sessions get one
# error line and a non-zero exit, and every shared capture's .sr decodes to the messages of the .plc beside it.
set -u
cli=$1
shared=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0

# A session of the synthesizer's conversation: its record file's edges as 2.4 MHz logic samples.
"$cli" simulate negotiate -o "$dir/sim.plc" --seconds 0.7 >/dev/null || { echo "FAIL: simulate"; exit 1; }
python3 - "$dir" <<'PY' || { echo "FAIL: writing the sessions"; exit 1; }
import struct, sys, zipfile
d = sys.argv[1]
data = open(d + '/sim.plc', 'rb').read()[64:]
edges, state, origin = [[], []], [None, None], None
for off in range(0, len(data) - 63, 64):
    f = data[off:off + 64]
    h = struct.unpack_from('<H', f)[0]
    if h & 0x2000:
        if origin is None and (h & 15) > 0:
            origin = struct.unpack_from('<I', f, 2)[0] * 48 // 20
        continue
    line, sub = (h >> 14) & 1, h & 15
    s = state[line]
    if s is None:
        if sub != 0:
            continue
        s = state[line] = {'tick': struct.unpack_from('<I', f, 2)[0] * 48 // 20, 'last': -1, 'dist': -1, 'rep': 0}
    for b in f[8:]:
        if s['last'] < 0:
            s['last'] = s['dist'] = b
            continue
        edge = b != s['last']
        s['rep'] = 0 if edge else s['rep'] + 1
        dd = b if edge else 0
        fv = s['dist']
        s['tick'] += dd - fv if dd > fv else ((0 if s['rep'] < 2 else 256) if dd == fv else dd - fv + 256)
        s['last'], s['dist'] = b, dd
        if edge:
            edges[line].append(s['tick'])
n = max(max(e) for e in edges if e) - origin + 2000
logic = bytearray(n)
for line in range(2):
    level, i = 0, 0
    for t in edges[line] + [origin + n]:
        if level:
            for k in range(i, min(t - origin, n)):
                logic[k] |= 1 << line
        i, level = t - origin, level ^ 1
def session(name, meta, members, compress=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(d + '/' + name, 'w', compress) as z:
        z.writestr('version', '2')
        if meta is not None:
            z.writestr('metadata', meta)
        for k, v in members.items():
            z.writestr(k, v)
meta = '[global]\nsigrok version=0.5.2\n\n[device 1]\ncapturefile=logic-1\ntotal probes=2\nsamplerate=2.4 MHz\nprobe1=%s\nprobe2=%s\nunitsize=%d\n'
chunks = {'logic-1-%d' % (k + 1): bytes(logic[a:a + 500000]) for k, a in enumerate(range(0, n, 500000))}
session('good.sr', meta % ('CC1', 'CC2', 1), chunks)
session('stored.sr', meta % ('x', 'y', 1), chunks, zipfile.ZIP_STORED)
session('nometa.sr', None, chunks)
session('nocc.sr', meta % ('D0', 'D1', 1), chunks)
session('split.sr', meta % ('CC1', 'CC2', 2), {'logic-1-1': bytes(1001)})
open(d + '/badzip.sr', 'wb').write(b'PK\x03\x04' + bytes(200))
# A truncated member: its size in the directory says more than its data holds.
good = open(d + '/good.sr', 'rb').read()
session('short.sr', meta % ('CC1', 'CC2', 1), {'logic-1-1': bytes(range(256)) * 400}, zipfile.ZIP_STORED)
raw = bytearray(open(d + '/short.sr', 'rb').read())
at = raw.find(b'logic-1-1') + 9 + 5000
raw[at:at + 4] = b'\xde\xad\xbe\xef'
open(d + '/short.sr', 'wb').write(raw)
PY

"$cli" decode "$dir/sim.plc" --format jsonl >"$dir/want.jsonl" 2>/dev/null
"$cli" decode "$dir/good.sr" --format jsonl >"$dir/got.jsonl" || { echo "FAIL: decode good.sr"; fail=1; }
cmp -s "$dir/want.jsonl" "$dir/got.jsonl" || { echo "FAIL: good.sr decodes otherwise than sim.plc"; fail=1; }
[ "$(wc -l <"$dir/got.jsonl")" -ge 6 ] || { echo "FAIL: good.sr gave $(wc -l <"$dir/got.jsonl") messages"; fail=1; }

# import: the channels by option, the summary line, no silent replacing.
"$cli" import "$dir/stored.sr" -o "$dir/out.plc" --cc1 x --cc2 y >"$dir/out" 2>"$dir/err" || { echo "FAIL: import: $(cat "$dir/err")"; fail=1; }
grep -q "tick divider 20 (one tick per sample); CC1 = x" "$dir/out" || { echo "FAIL: import summary: $(cat "$dir/out")"; fail=1; }
"$cli" decode "$dir/out.plc" --format jsonl | cmp -s - "$dir/want.jsonl" || { echo "FAIL: imported out.plc"; fail=1; }
"$cli" import "$dir/good.sr" -o "$dir/out.plc" >/dev/null 2>"$dir/err"
[ $? -eq 2 ] && grep -q "exists (--force replaces it)" "$dir/err" || { echo "FAIL: import replaced out.plc"; fail=1; }
"$cli" import "$dir/good.sr" -o "$dir/out.plc" --force >/dev/null || { echo "FAIL: import --force"; fail=1; }
for cmd in stats "fields $dir/good.sr 0 --header" "export -o $dir/e.csv"; do
  set -- $cmd
  c=$1
  shift
  case $c in
    stats) "$cli" stats "$dir/good.sr" >/dev/null 2>"$dir/err" ;;
    fields) "$cli" fields "$@" >/dev/null 2>"$dir/err" ;;
    export) "$cli" export "$dir/good.sr" "$@" >/dev/null 2>"$dir/err" ;;
  esac
  [ $? -eq 0 ] || { echo "FAIL: $c on a .sr: $(cat "$dir/err")"; fail=1; }
done

# Damaged sessions: one line, non-zero exit, for import and decode alike.
for f in badzip nometa nocc split short; do
  for cmd in "decode $dir/$f.sr" "import $dir/$f.sr -o $dir/$f.plc"; do
    $cli $cmd >/dev/null 2>"$dir/err"
    code=$?
    if [ "$code" -eq 0 ] || [ "$(wc -l <"$dir/err")" -ne 1 ]; then
      echo "FAIL: $cmd: exit $code, stderr: $(cat "$dir/err")"
      fail=1
    fi
  done
  [ ! -e "$dir/$f.plc" ] || { echo "FAIL: a failed import left $f.plc"; fail=1; }
done
grep -q "D0, D1" <("$cli" decode "$dir/nocc.sr" 2>&1) || { echo "FAIL: nocc.sr does not list the channels"; fail=1; }

# The shared captures: each .sr decodes to the messages of the .plc beside it.
if ls "$shared"/captures/*.sr >/dev/null 2>&1; then
  for sr in "$shared"/captures/*.sr; do
    plc=${sr%.sr}.plc
    [ -f "$plc" ] || continue
    "$cli" decode "$plc" --format jsonl >"$dir/a.jsonl" 2>/dev/null
    "$cli" decode "$sr" --format jsonl >"$dir/b.jsonl" 2>"$dir/err" || { echo "FAIL: $sr: $(cat "$dir/err")"; fail=1; }
    python3 - "$dir/a.jsonl" "$dir/b.jsonl" "$sr" <<'PY' || fail=1
import json, sys
a = [json.loads(l) for l in open(sys.argv[1])]
b = [json.loads(l) for l in open(sys.argv[2])]
strip = lambda m: {k: v for k, v in m.items() if k != 'time_us'}  # times may differ by the rounding to ticks
if len(a) != len(b) or any(strip(x) != strip(y) for x, y in zip(a, b)) or not a:
    print('FAIL: %s: %d messages, its .plc %d, or they differ' % (sys.argv[3], len(b), len(a)))
    sys.exit(1)
PY
  done
else
  echo "shared captures absent: their sessions were not compared"
fi
exit $fail
