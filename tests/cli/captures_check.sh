#!/usr/bin/env bash
# The real captures decode exactly as their expected files say.
cli=$1
shared=$2
if [ ! -x "$shared/captures/check" ] || ! ls "$shared"/captures/*.plc >/dev/null 2>&1; then
  echo "skipped: no captures at $shared/captures"
  exit 77
fi
"$shared/captures/check" "$cli"
