#!/usr/bin/env bash
# SVD (values) and [U S V] = SVD of fixed 10x10 complex matrices, 1000 calls
# in a loop of the language, against the same loop in Python with NumPy on
# the very same matrices.
#   bench/svd_vs_numpy.sh [path/to/qorveld ...]
# The number of sweeps, and so the time, depends on the matrix: RAND draws
# new ones at every start, and a best-of over runs would favour the easy
# ones. Here both sides get the same seeded matrices, written out as
# decimal numbers that read back as the same doubles. Each figure is the
# best of 5 runs per matrix (the start-up time of a run with the matrices
# alone taken off), summed over the matrices. Several programs are measured
# in turn, matrix by matrix, for a side-by-side comparison. Needs Debian's
# python3-numpy; uses /usr/bin/python3. Pin the whole script to one
# processor (taskset -c N) to pin both sides.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
[ $# -gt 0 ] || set -- "$here/../build/qorveld"
py=/usr/bin/python3
reps=5
count=5

. "$here/qv_timing.sh"

# One line per matrix: the statements that set A.
mapfile -t setups < <("$py" - "$count" <<'PY'
import sys, numpy
rng = numpy.random.default_rng(2027)
for _ in range(int(sys.argv[1])):
    re, im = rng.random((10, 10)), rng.random((10, 10))
    lit = lambda m: '[' + '; '.join(' '.join(repr(float(x)) for x in row) for row in m) + ']'
    print('R = %s; I = %s; A = R + I*sqrt(-1);' % (lit(re), lit(im)))
PY
)

# NumPy: the same matrices (the same generator and seed), best of 5 per
# matrix, summed.
read -r np_svd np_svdv < <(PYTHONPATH="$(dirname "$0")" "$py" - "$count" <<'PY'
import sys, numpy
from numpy_best import best
rng = numpy.random.default_rng(2027)
tv = tu = 0.0
for _ in range(int(sys.argv[1])):
    re, im = rng.random((10, 10)), rng.random((10, 10))
    A = re + im * 1j
    def svd():
        for k in range(1000): S = numpy.linalg.svd(A, compute_uv=False)
    def svdv():
        for k in range(1000): U, S, V = numpy.linalg.svd(A)
    tv += best(svd)
    tu += best(svdv)
print(tv, tu)
PY
)

us() { printf '%.2f' "$(echo "($1) * 1000 / $count" | bc -l)"; }  # seconds per 1000 calls, summed -> us per call
declare -A sv su
for q in "$@"; do sv[$q]=0; su[$q]=0; done
for s in "${setups[@]}"; do
  for q in "$@"; do
    qv=$q
    empty=$(run_qv "$s")
    a=$(run_qv "$s for k = 1:1000, S = svd(A); end")
    b=$(run_qv "$s for k = 1:1000, [U S V] = svd(A); end")
    sv[$q]=$(echo "${sv[$q]} + $a - $empty" | bc -l)
    su[$q]=$(echo "${su[$q]} + $b - $empty" | bc -l)
  done
done

printf '%-40s %10s %10s %8s\n' "per call (us), mean of $count matrices" qorveld numpy ratio
for q in "$@"; do
  printf '%-40s %10s %10s %8s\n' "svd   $(basename "$(dirname "$q")")/$(basename "$q")" "$(us "${sv[$q]}")" "$(us "$np_svd")" \
    "$(printf '%.2f' "$(echo "${sv[$q]} / $np_svd" | bc -l)")"
  printf '%-40s %10s %10s %8s\n' "svdv  $(basename "$(dirname "$q")")/$(basename "$q")" "$(us "${su[$q]}")" "$(us "$np_svdv")" \
    "$(printf '%.2f' "$(echo "${su[$q]} / $np_svdv" | bc -l)")"
done
echo "(ratio = qorveld time / NumPy time on the same matrices; the targets are 2.0 for svd and 2.5 for svdv)"
