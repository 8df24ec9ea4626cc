#!/usr/bin/env bash
# Start to first prompt and quit in line mode: wall time and peak RSS.
#   bench/startup.sh [path-to-qorveld]
# Targets: at most 5 ms wall and 4 MB peak RSS.
set -eu
prog=${1:-build/qorveld}
if command -v hyperfine >/dev/null 2>&1; then
  hyperfine --warmup 20 --runs 200 --shell=none "$prog --plain" 2>/dev/null | sed -n "1,3p"
else
  start=$(date +%s%N)
  for _ in $(seq 200); do "$prog" </dev/null >/dev/null; done
  end=$(date +%s%N)
  echo "mean wall: $(( (end - start) / 200000 )) us"
fi
rss=$(/usr/bin/time -f %M "$prog" </dev/null 2>&1 >/dev/null | tail -1)
echo "peak RSS: ${rss} KB"
