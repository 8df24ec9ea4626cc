#!/usr/bin/env bash
# P1: a scalar loop of a million turns, run by qorveld in line mode and by
# the system's CPython. Each program's loop is timed alone: the time of a
# run without the loop (start-up, set-up, output) is taken off the time of
# the run with it. Both are pinned to one processor; runs alternate between
# the two programs, and the figure is the median over the pairs of the ratio
# qorveld / CPython (the target is a ratio of at most 0.20). Then the peak
# RSS of one run of the loop and of ten runs in one program run, which
# should be the same.
#   bench/p1_loop.sh [path-to-qorveld] [pairs] [cpu]
set -eu
prog=${1:-build/qorveld}
pairs=${2:-9}
cpu=${3:-2}
python=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

loop='while i < 1000000, i = i + 1; s = s + i*2; end'
printf 'i = 0; s = 0;\n%s\ns\n' "$loop" > "$work/p1.in"
printf 'i = 0; s = 0;\ns\n' > "$work/p0.in"
{ echo 'i = 0; s = 0;'; for _ in $(seq 10); do echo 'i = 0;'; echo "$loop"; done; } > "$work/p1x10.in"
printf 'i = 0; s = 0\nwhile i < 1000000: i = i + 1; s = s + i * 2\nprint(s)\n' > "$work/p1.py"
printf 'i = 0; s = 0\nprint(s)\n' > "$work/p0.py"

# Wall time in nanoseconds of "$@" with stdin from $in, pinned.
ns() {
  local in=$1; shift
  local t0 t1
  t0=$(date +%s%N)
  taskset -c "$cpu" "$@" < "$in" > "$work/out" 2>/dev/null
  t1=$(date +%s%N)
  echo $(( t1 - t0 ))
}

"$prog" --plain < "$work/p1.in" > "$work/check" 2>&1 || true
if ! grep -q "1000001000000" "$work/check"; then
  echo "qorveld did not compute the loop; its output was:"
  head -20 "$work/check"
  exit 1
fi

# Warm both up once.
ns "$work/p1.in" "$prog" --plain > /dev/null
ns /dev/null "$python" "$work/p1.py" > /dev/null
for _ in $(seq "$pairs"); do
  q=$(( $(ns "$work/p1.in" "$prog" --plain) - $(ns "$work/p0.in" "$prog" --plain) ))
  p=$(( $(ns /dev/null "$python" "$work/p1.py") - $(ns /dev/null "$python" "$work/p0.py") ))
  echo "$q $p"
done > "$work/pairs"
sort -n -k1 "$work/pairs" | awk '{ q[NR] = $1 } END { printf "qorveld loop: %.1f ms (median)\n", q[int((NR + 1) / 2)] / 1e6 }'
sort -n -k2 "$work/pairs" | awk '{ p[NR] = $2 } END { printf "CPython loop: %.1f ms (median)\n", p[int((NR + 1) / 2)] / 1e6 }'
awk '{ print $1 / $2 }' "$work/pairs" | sort -g | awk '{ r[NR] = $1 } END {
  printf "ratio:        %.2f (median of %d pairs; target <= 0.20)\n", r[int((NR + 1) / 2)], NR }'

rss1=$(/usr/bin/time -f %M "$prog" --plain < "$work/p1.in" 2>&1 >/dev/null | tail -1)
rss10=$(/usr/bin/time -f %M "$prog" --plain < "$work/p1x10.in" 2>&1 >/dev/null | tail -1)
echo "peak RSS: one loop ${rss1} KB, ten loops ${rss10} KB"
