#!/usr/bin/env bash
# Soak: a million statements of mixed kinds in one line-mode run —
# assignments, arithmetic and decompositions, user-function calls (recursive
# ones included), scripts, execution and syntax errors, displays, INPUT
# answered by the next line, PAUSE, and the commands WHO, HOW and CLEAR
# FUNCTIONS. The peak RSS is sampled as the run goes (it must stay flat
# after the first part), and HOW reports the heap's free total at the start
# and, after every variable is emptied, at the end (it must be the same).
#   bench/soak.sh [path-to-qorveld] [statements]
set -euo pipefail
prog=$(realpath "${1:-build/qorveld}")
total=${2:-1000000}
work=$(mktemp -d)
trap '[ -n "${QV_SOAK_KEEP:-}" ] || rm -rf "$work"' EXIT
cd "$work"

cat > sqadd.m <<'M'
function s = sqadd(a, b)
s = a.^2 + b;
M
cat > fact.m <<'M'
function f = fact(n)
if n <= 1
  f = 1;
  return
end
f = n * fact(n - 1);
M
cat > step.m <<'M'
t = t + 1;
M

# One round of 20 lines, 19 statements and one INPUT answer.
round=$(cat <<'R'
a = [1 2; 3 4] + k*ones(2,2);
b = a * a';
c = inv(b) * det(b)
d = sqadd(a, 1);
e = fact(6);
step
disp('text')
[q r] = qr(a);
v = eig(b);
w = svd(a)
x = a(3, 3)
y = [1 2] + [1 2 3];
z = (1 + ;
f = input('n? ')
7
g = 1:50;
for i = 1:3, h = g(i) * 2; end
PAUSE
h = undefinedname + 1;
k = k + 1;
R
)
rounds=$(( total / 19 ))
{
  echo 'HOW'
  echo 'k = 0; t = 0;'
  for _ in $(seq 10); do echo "$round"; done > "$work/ten"
  blocks=$(( rounds / 10 ))
  for _ in $(seq "$blocks"); do cat "$work/ten"; done
  echo 'WHO'
  echo 'CLEAR FUNCTIONS'
  for v in a b c d e f g h i k q r t v w; do echo "$v = [];"; done
  echo 'HOW'
} > soak.in
statements=$(( (rounds / 10) * 10 * 19 ))
echo "statements: $statements (+ $(( $(wc -l < soak.in) - (rounds / 10) * 10 * 20 )) set-up and check lines)"

start=$(date +%s.%N)
"$prog" --plain < soak.in > soak.out 2>/dev/null &
pid=$!
samples=()
# The first sample half a second in, once the program has started.
while sleep 0.5 && kill -0 "$pid" 2>/dev/null; do
  hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
  [ -n "$hwm" ] && samples+=("$hwm")
done
wait "$pid" || true
end=$(date +%s.%N)

frees=$(grep 'Total available memory' soak.out | awk '{print $NF}')
first=$(echo "$frees" | head -1)
last=$(echo "$frees" | tail -1)
n=${#samples[@]}
echo "wall: $(echo "$end - $start" | bc -l | cut -c1-6) s; output: $(wc -c < soak.out) bytes"
if [ "$n" -gt 0 ]; then
  echo "peak RSS (KB) sampled every 0.5 s: first ${samples[0]}, at a quarter ${samples[$((n / 4))]}, at half ${samples[$((n / 2))]}, last ${samples[$((n - 1))]}"
fi
echo "heap free total (HOW, paragraphs): start $first, end $last"
errors=$(grep -c '^ \[[0-9]*\] :\|^ {[0-9]*} :' soak.out || true)
echo "error reports: $errors"
[ "$first" = "$last" ] || { echo "the heap did not come back to its start value"; exit 1; }
