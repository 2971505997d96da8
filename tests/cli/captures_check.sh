#!/usr/bin/env bash
# The real captures decode exactly as their expected files say.
cli=$1
shared=$2
if [ ! -x "$shared/captures/check" ]; then
  echo "skipped: no captures folder at $shared/captures"
  exit 77
fi
"$shared/captures/check" "$cli"
