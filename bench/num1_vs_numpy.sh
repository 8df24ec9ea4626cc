#!/usr/bin/env bash
# INV and DET of a 10x10 complex matrix, 1000 calls in a loop of the
# language, against the same loop in Python with NumPy.
#   bench/num1_vs_numpy.sh [path/to/qorveld]
# Needs Debian's python3-numpy (apt-get install python3-numpy); uses
# /usr/bin/python3. The program's start-up time (an empty run) is taken off
# its loop times. Prints microseconds per call and the ratio to NumPy.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
qv="${1:-$here/../build/qorveld}"
py=/usr/bin/python3
reps=9

. "$here/qv_timing.sh"

setup='A = rand(10,10)+rand(10,10)*sqrt(-1);'
empty=$(run_qv "$setup")
inv=$(run_qv "$setup for k = 1:1000, B = inv(A); end")
det=$(run_qv "$setup for k = 1:1000, B = det(A); end")

read -r np_inv np_det < <(PYTHONPATH="$(dirname "$0")" "$py" - <<'PY'
import numpy
from numpy_best import best
A = numpy.random.rand(10, 10) + numpy.random.rand(10, 10) * 1j
def inv():
    for k in range(1000): B = numpy.linalg.inv(A)
def det():
    for k in range(1000): B = numpy.linalg.det(A)
print("%.9f %.9f" % (best(inv), best(det)))
PY
)

# seconds per 1000 calls -> microseconds per call
us() { printf '%.2f' "$(echo "($1) * 1000" | bc -l)"; }
printf '%-16s %12s %12s %8s\n' "us per call" qorveld numpy ratio
for what in inv det; do
  q=$(eval echo "\$$what"); n=$(eval echo "\$np_$what")
  printf '%-16s %12s %12s %8s\n' "$what" "$(us "$q - $empty")" "$(us "$n")" \
    "$(printf '%.2f' "$(echo "($q - $empty) / $n" | bc -l)")"
done
echo "(ratio = qorveld time / NumPy time; the target is at most 1.0 for inv and det)"
