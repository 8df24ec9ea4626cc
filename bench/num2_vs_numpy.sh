#!/usr/bin/env bash
# EIG, EIG with vectors, QR and SVD of a 10x10 complex matrix, 1000 calls in
# a loop of the language, against the same loop in Python with NumPy.
#   bench/num2_vs_numpy.sh [path/to/qorveld]
# Needs Debian's python3-numpy (apt-get install python3-numpy); uses
# /usr/bin/python3. The program's start-up time (an empty run) is taken off
# its loop times; both sides pay for their own loop. Prints microseconds per
# call and the ratio to NumPy.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
qv="${1:-$here/../build/qorveld}"
py=/usr/bin/python3
reps=5

. "$here/qv_timing.sh"

setup='A = rand(10,10)+rand(10,10)*sqrt(-1);'
empty=$(run_qv "$setup")
eig=$(run_qv "$setup for k = 1:1000, E = eig(A); end")
eigv=$(run_qv "$setup for k = 1:1000, [V D] = eig(A); end")
qr=$(run_qv "$setup for k = 1:1000, [Q R] = qr(A); end")
svd=$(run_qv "$setup for k = 1:1000, S = svd(A); end")
svdv=$(run_qv "$setup for k = 1:1000, [U S V] = svd(A); end")

read -r np_eig np_eigv np_qr np_svd np_svdv < <(PYTHONPATH="$(dirname "$0")" "$py" - <<'PY'
import numpy
from numpy_best import best
A = numpy.random.rand(10, 10) + numpy.random.rand(10, 10) * 1j
def eig():
    for k in range(1000): E = numpy.linalg.eigvals(A)
def eigv():
    for k in range(1000): D, V = numpy.linalg.eig(A)
def qr():
    for k in range(1000): Q, R = numpy.linalg.qr(A, mode='complete')
def svd():
    for k in range(1000): S = numpy.linalg.svd(A, compute_uv=False)
def svdv():
    for k in range(1000): U, S, V = numpy.linalg.svd(A)
print(best(eig), best(eigv), best(qr), best(svd), best(svdv))
PY
)

us() { printf '%.2f' "$(echo "($1) * 1000" | bc -l)"; }  # seconds per 1000 calls -> us per call
printf '%-28s %12s %12s %8s\n' "per call (us)" qorveld numpy ratio
for what in eig eigv qr svd svdv; do
  q=$(eval echo "\$$what"); n=$(eval echo "\$np_$what")
  qs=$(us "$q - $empty"); ns=$(us "$n")
  printf '%-28s %12s %12s %8s\n' "$what" "$qs" "$ns" "$(printf '%.2f' "$(echo "($q - $empty) / $n" | bc -l)")"
done
echo "(ratio = qorveld time / NumPy time; the target is at most 1.0 for eig, eigv and qr, 2.0 for svd)"
