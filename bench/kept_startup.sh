#!/usr/bin/env bash
# Start-up of the full-screen program with a kept transcript of 32 KB (the
# most a session keeps) against none, on a pseudo-terminal
# (bench/pty_session.py, one session per run, the two cases in turn).
# Prints for each case the median time from the start of the program to its
# welcome window on the screen (the start-up; the first prompt comes about
# 100 ms later, as the welcome window looks for a key every 100 ms) and the
# program's peak RSS.
#   bench/kept_startup.sh [path-to-qorveld] [RUNS]
# Needs python3 and /usr/bin/time.
set -eu
prog=$(realpath "${1:-build/qorveld}")
runs=${2:-50}
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/kept32k" <<'PY'
import sys
# Statements with their displayed matrices, as the transcript stores them.
unit = "\1#>\7x = [1 2; 3 4]\r\n\r\n\3x = \r\n\5[        1.000    2.000\r\n          3.000    4.000     ]\6\r\n\3\r\n"
s = ""
while len(s) + len(unit) <= 32768:
    s += unit
open(sys.argv[1], "w", newline="").write(s)
PY
: > "$work/empty"
for _ in 1 2 3; do
  python3 "$here/pty_session.py" "$prog" "$work/kept32k" "$work/full" >/dev/null
  python3 "$here/pty_session.py" "$prog" "$work/empty" "$work/none" >/dev/null
done
for _ in $(seq "$runs"); do
  python3 "$here/pty_session.py" "$prog" "$work/kept32k" "$work/full" >> "$work/full.txt"
  python3 "$here/pty_session.py" "$prog" "$work/empty" "$work/none" >> "$work/none.txt"
done
for c in full none; do
  sort -n "$work/$c.txt" | awk -v name="$([ $c = full ] && echo 'kept 32 KB' || echo 'none')" '
    { t[NR] = $1; if ($2 > rss) rss = $2 }
    END { printf "%11s: to the welcome window median %.2f ms (min %.2f, max %.2f), peak RSS %d KB\n",
                 name, (NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2), t[1], t[NR], rss }'
done
