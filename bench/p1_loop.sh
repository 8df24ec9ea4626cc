#!/usr/bin/env bash
# P1: a scalar loop of a million turns, run by qorveld in line mode and by
# the system's CPython, best of several runs each; prints both times and
# their ratio (the target is a ratio of at most 0.7). Then the peak RSS of
# one run of the loop and of ten runs in one program run, which should be
# the same.
#   bench/p1_loop.sh [path-to-qorveld] [runs]
set -eu
prog=${1:-build/qorveld}
runs=${2:-7}
python=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

loop='while i < 1000000, i = i + 1; s = s + i*2; end'
printf 'i = 0; s = 0;\n%s\ns\n' "$loop" > "$work/p1.in"
{ echo 'i = 0; s = 0;'; for _ in $(seq 10); do echo 'i = 0;'; echo "$loop"; done; } > "$work/p1x10.in"
printf 'i = 0; s = 0\nwhile i < 1000000: i = i + 1; s = s + i * 2\nprint(s)\n' > "$work/p1.py"

# Best wall time in seconds of running "$@" with stdin from $in.
best() {
  local in=$1; shift
  local bestns=
  for _ in $(seq "$runs"); do
    local t0 t1
    t0=$(date +%s%N)
    "$@" < "$in" > "$work/out" 2>/dev/null
    t1=$(date +%s%N)
    local ns=$(( t1 - t0 ))
    if [ -z "$bestns" ] || [ "$ns" -lt "$bestns" ]; then bestns=$ns; fi
  done
  echo "$bestns"
}

"$prog" --plain < "$work/p1.in" > "$work/check" 2>&1 || true
if ! grep -q "1000001000000" "$work/check"; then
  echo "qorveld did not compute the loop; its output was:"
  head -20 "$work/check"
  exit 1
fi

q=$(best "$work/p1.in" "$prog" --plain)
p=$(best /dev/null "$python" "$work/p1.py")
awk -v q="$q" -v p="$p" 'BEGIN {
  printf "qorveld: %.3f s\nCPython: %.3f s\nratio:   %.2f (target <= 0.70)\n", q / 1e9, p / 1e9, q / p }'

rss1=$(/usr/bin/time -f %M "$prog" --plain < "$work/p1.in" 2>&1 >/dev/null | tail -1)
rss10=$(/usr/bin/time -f %M "$prog" --plain < "$work/p1x10.in" 2>&1 >/dev/null | tail -1)
echo "peak RSS: one loop ${rss1} KB, ten loops ${rss10} KB"
