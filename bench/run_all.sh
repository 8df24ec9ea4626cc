#!/usr/bin/env bash
# Runs every benchmark of the performance table in one sitting and prints
# the table (Markdown) for bench/README.md, with the date and the machine.
#   bench/run_all.sh            (from the source tree; builds with make bench)
# Needs /usr/bin/python3 with NumPy (Debian: python3-numpy), tmux and bc.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
make -s bench >/dev/null
prog=$root/build-bench/qorveld
shown=build-bench/qorveld  # as the commands of the table name it
py=/usr/bin/python3
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

echo "running: scalar loop" >&2
bench/p1_loop.sh "$prog" > "$logs/p1"
echo "running: INV, DET" >&2
bench/num1_vs_numpy.sh "$prog" > "$logs/num1"
echo "running: EIG, QR, SVD" >&2
bench/num2_vs_numpy.sh "$prog" > "$logs/num2"
echo "running: start-up" >&2
# Mean wall time of 200 starts (to the first prompt and out at the end of
# input), and the peak RSS of one.
starts() {
  local t0 t1
  t0=$(date +%s%N)
  for _ in $(seq 200); do "$@" </dev/null >/dev/null 2>&1; done
  t1=$(date +%s%N)
  echo "scale=3; ($t1 - $t0) / 200000000" | bc -l  # ms
}
qstart=$(starts "$prog" --plain)
pstart=$(starts "$py" -c pass)
qrss=$(/usr/bin/time -f %M "$prog" --plain </dev/null 2>&1 >/dev/null | tail -1)
prss=$(/usr/bin/time -f %M "$py" -c pass 2>&1 >/dev/null | tail -1)
echo "running: bytes per typed key" >&2
keylog=$(bash bench/p4_key_bytes.sh "$prog" 2>/dev/null || echo "not measured")
keyline=$(echo "$keylog" | sed -n 's/^typed character: .*, \([0-9.]*\) per key/\1/p')
menuline=$(echo "$keylog" | sed -n 's/^F10 then Esc (menu open and close): \([0-9]*\) bytes for \([0-9]*\),.*/\1 \2/p')
echo "running: soak" >&2
bench/soak.sh "$prog" 1000000 > "$logs/soak"
echo "running: full-screen soak" >&2
(cd "$logs" && "$root/build-bench/bench/screen_soak" 1000000 > "$logs/ssoak")

ratio() { printf '%.2f' "$(echo "$1 / $2" | bc -l)"; }
row() { printf '| %s | %s | %s | %s | `%s` |\n' "$@"; }

p1q=$(sed -n 's/^qorveld loop: *\([0-9.]*\) ms.*/\1/p' "$logs/p1")
p1p=$(sed -n 's/^CPython loop: *\([0-9.]*\) ms.*/\1/p' "$logs/p1")
p1r=$(sed -n 's/^ratio: *\([0-9.]*\).*/\1/p' "$logs/p1")
p1rss=$(sed -n 's/^peak RSS: //p' "$logs/p1")

echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on $(uname -srm), $(nproc) cores," \
     "$(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head -1);" \
     "CPython $("$py" -c 'import sys; print(sys.version.split()[0])'), NumPy $("$py" -c 'import numpy; print(numpy.__version__)')."
echo
echo "| benchmark | QORVELD | other | ratio (QORVELD / other) | command |"
echo "|---|---|---|---|---|"
row "scalar loop, 10^6 turns (the loop alone)" "$p1q ms" "CPython $p1p ms" "$p1r" "bench/p1_loop.sh $shown"
for what in inv det; do
  read -r _ q n r < <(grep "^$what " "$logs/num1")
  row "$(echo "$what" | tr a-z A-Z) of 10x10 complex, per call" "$q us" "NumPy $n us" "$r" "bench/num1_vs_numpy.sh $shown"
done
for what in eig eigv qr svd svdv; do
  read -r _ q n r < <(grep "^$what " "$logs/num2")
  case $what in
    eig) name="EIG" ;; eigv) name="[V D] = EIG" ;; qr) name="[Q R] = QR" ;;
    svd) name="SVD (values)" ;; svdv) name="[U S V] = SVD" ;;
  esac
  row "$name of 10x10 complex, per call" "$q us" "NumPy $n us" "$r" "bench/num2_vs_numpy.sh $shown"
done
row "start-up to first prompt and quit" "$qstart ms" "python3 -c pass $pstart ms" "$(ratio "$qstart" "$pstart")" "bench/run_all.sh (starts)"
row "peak RSS at start-up" "$qrss KB" "python3 -c pass $prss KB" "$(ratio "$qrss" "$prss")" "/usr/bin/time -f %M $shown --plain </dev/null"
row "peak RSS, scalar loop once / ten times in one run" "$p1rss" "—" "—" "bench/p1_loop.sh $shown"
row "bytes written per typed key (full screen)" "${keyline:-?} B" "—" "—" "bash bench/p4_key_bytes.sh $shown"
read -r mbytes mcount <<< "${menuline:-0 1}"
row "bytes written per F10 menu opened and closed (360 cells)" "$((mbytes / mcount)) B" "—" "—" "bash bench/p4_key_bytes.sh $shown"
soakrss=$(sed -n 's/^peak RSS (KB) sampled every 0.5 s: //p' "$logs/soak")
soakheap=$(sed -n 's/^heap free total (HOW, paragraphs): //p' "$logs/soak")
soakwall=$(sed -n 's/^wall: \([0-9.]*\) s.*/\1/p' "$logs/soak")
row "soak: 10^6 mixed statements, peak RSS (KB)" "$soakrss" "—" "—" "bench/soak.sh $shown 1000000"
row "soak: heap free total (paragraphs)" "$soakheap" "—" "—" "bench/soak.sh $shown 1000000"
row "soak: wall time" "$soakwall s" "—" "—" "bench/soak.sh $shown 1000000"
ssrss=$(sed -n 's/^at *\([0-9]*\)% .*peak RSS \([0-9]*\) KB.*/\1% \2/p' "$logs/ssoak" | paste -sd, - | sed 's/,/, /g')
ssheap=$(sed -n 's/^heap allocated: //p' "$logs/ssoak")
sswall=$(sed -n 's/^statements: .*wall \([0-9.]*\) s/\1/p' "$logs/ssoak")
row "full-screen soak: 10^6 statements, menus and lister by keys, peak RSS (KB) at 0/25/50/75/100%" "$ssrss" "—" "—" "build-bench/bench/screen_soak 1000000"
row "full-screen soak: heap allocated" "$ssheap" "—" "—" "build-bench/bench/screen_soak 1000000"
row "full-screen soak: wall time" "$sswall s" "—" "—" "build-bench/bench/screen_soak 1000000"
