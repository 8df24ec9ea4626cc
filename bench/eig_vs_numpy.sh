#!/usr/bin/env bash
# EIG and [V D] = EIG of a 10x10 complex matrix, 1000 calls in a loop of the
# language, against the same loop in Python with NumPy, measured side by side
# in pairs on one processor.
#   bench/eig_vs_numpy.sh [path/to/qorveld] [pairs] [cpu]
# Both sides work on the same seeded matrix. The loop alone is timed: NumPy's
# with a clock around the loop, qorveld's as the CPU time of a run with the
# loop less that of a run with the set-up alone, both made in the same pair.
# Prints microseconds per call and the median of the pairs' ratios.
# Needs Debian's python3-numpy; uses /usr/bin/python3.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
qv="${1:-$here/../build-bench/qorveld}"
pairs="${2:-9}"
cpu="${3:-2}"
py=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The matrix, written with 17 digits so that both sides read the same doubles.
"$py" - "$work" <<'PY'
import sys, numpy
numpy.random.seed(12345)
A = numpy.random.rand(10, 10) + 1j * numpy.random.rand(10, 10)
numpy.save(sys.argv[1] + "/A.npy", A)
rows = ["  ".join("%.17g+%.17g*i" % (z.real, z.imag) for z in r) for r in A]
with open(sys.argv[1] + "/setup", "w") as f:
    f.write("i = sqrt(-1); A = [" + "; ".join(rows) + "];\n")
PY
setup=$(cat "$work/setup")
printf '%s\n' "$setup" >"$work/empty.in"
printf '%s\nfor k = 1:1000, E = eig(A); end\n' "$setup" >"$work/eig.in"
printf '%s\nfor k = 1:1000, [V D] = eig(A); end\n' "$setup" >"$work/eigv.in"

cpu_time() {  # user + system seconds of one pinned run of qorveld on file $1
  "$py" - "$qv" "$1" "$cpu" <<'PY'
import os, sys
qv, infile, cpu = sys.argv[1], sys.argv[2], int(sys.argv[3])
pid = os.fork()
if pid == 0:
    os.sched_setaffinity(0, {cpu})
    os.dup2(os.open(infile, os.O_RDONLY), 0)
    os.dup2(os.open(os.devnull, os.O_WRONLY), 1)
    os.execv(qv, [qv, "--plain"])
_, status, ru = os.wait4(pid, 0)
print("%.6f" % (ru.ru_utime + ru.ru_stime))
PY
}
numpy_time() {  # seconds of the loop alone, warmed up
  taskset -c "$cpu" "$py" - "$work/A.npy" "$1" <<'PY'
import sys, time, numpy
A = numpy.load(sys.argv[1])
f = numpy.linalg.eigvals if sys.argv[2] == "eig" else numpy.linalg.eig
for k in range(200): f(A)
t = time.process_time()
for k in range(1000): E = f(A)
print("%.6f" % (time.process_time() - t))
PY
}

printf '%-8s %12s %12s %8s   %s\n' "" "qorveld us" "numpy us" ratio "(medians of $pairs pairs; ratios min..max)"
for what in eig eigv; do
  qs=(); ns=(); rs=()
  for _ in $(seq "$pairs"); do
    full=$(cpu_time "$work/$what.in")
    empty=$(cpu_time "$work/empty.in")
    n=$(numpy_time "$what")
    q=$(echo "$full - $empty" | bc -l)
    qs+=("$q"); ns+=("$n"); rs+=("$(echo "$q / $n" | bc -l)")
  done
  med() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}'; }
  lo=$(printf '%s\n' "${rs[@]}" | sort -g | head -1)
  hi=$(printf '%s\n' "${rs[@]}" | sort -g | tail -1)
  printf '%-8s %12.2f %12.2f %8.2f   %.2f..%.2f\n' "$what" "$(echo "$(med "${qs[@]}") * 1000" | bc -l)" \
    "$(echo "$(med "${ns[@]}") * 1000" | bc -l)" "$(med "${rs[@]}")" "$lo" "$hi"
done
echo "(ratio = qorveld time / NumPy time of the loop; the target is at most 1.0)"
