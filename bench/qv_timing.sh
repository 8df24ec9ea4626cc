# Sourced by the NumPy comparisons: timing of whole qorveld runs.
# Needs $qv (the program) and $reps (runs per measurement).

now() { date +%s.%N; }

# Best of $reps runs of qorveld on the given statement line, in seconds.
run_qv() {
  local best=999999 t0 t1 d
  for _ in $(seq "$reps"); do
    t0=$(now)
    printf '%s\n' "$1" | "$qv" --plain >/dev/null
    t1=$(now)
    d=$(echo "$t1 - $t0" | bc -l)
    best=$(echo "if ($d < $best) $d else $best" | bc -l)
  done
  echo "$best"
}
