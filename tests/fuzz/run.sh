#!/usr/bin/env bash
# Builds and runs the libFuzzer targets.
#
#   tests/fuzz/run.sh [SECONDS] [TARGET...]   run each target SECONDS (default 60)
#   tests/fuzz/run.sh --merge [SECONDS]       run, then minimise the corpora into
#                                             tests/fuzz/corpus/ (commit them)
#   tests/fuzz/run.sh --repro TARGET FILE     run one input and show what it does
#
# TARGET is statements, mfile, keys or kept (default all four, run side by side).
# QV_FUZZ_JOBS=N runs N fuzzer processes per target (default 1), sharing
# that target's corpus: each takes up what the others find. Each run starts
# from the committed corpus plus seeds from the golden cases, with the
# dictionary, the floating-point traps on, AddressSanitizer,
# UndefinedBehaviorSanitizer and leak detection. Run as root, the fuzzers run as user nobody in a scratch
# directory under /tmp, so that no mutated statement can write elsewhere.
# Findings are copied to ./fuzz-findings/; the exit status is 1 if any.
# Prints the executions of each target and their total, then replays part
# of each corpus in rounds to show that sessions leave no memory behind.
# The whole script is one function, read before it runs: editing this file
# during a long run does not disturb it.
main() {
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bin="$root/${BUILD:-build}-fuzz/tests/fuzz"

merge=0
if [ "${1:-}" = "--repro" ]; then
  [ $# -eq 3 ] || { echo "usage: $0 --repro TARGET FILE" >&2; exit 2; }
  make -C "$root" -s fuzz >/dev/null
  QV_FUZZ_ECHO=1 exec "$bin/fuzz_$2" -runs=1 "$3"
fi
if [ "${1:-}" = "--merge" ]; then merge=1; shift; fi
secs=${1:-60}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(statements mfile keys kept)

make -C "$root" -s fuzz >/dev/null

work=$(mktemp -d /tmp/qv_fuzzrun.XXXXXX)
mkdir -p "$work/tmp"
export TMPDIR="$work/tmp"  # the targets' sandboxes, removed with $work
trap '[ -n "${QV_FUZZ_KEEP:-}" ] || rm -rf "$work"' EXIT
as_user=()
if [ "$(id -u)" = 0 ] && id nobody >/dev/null 2>&1; then
  as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups --)
  # The tree must be readable by nobody (a checkout under /root is not).
  if ! "${as_user[@]}" test -x "$bin/fuzz_statements" -a -r "$here/qorveld.dict" -a -r "$root/tests/golden"; then
    echo "run.sh: the build is not readable by user nobody; fuzzing as $(id -un)" >&2
    as_user=()
  fi
fi

# Seeds the committed corpora do not hold: the golden cases, typed as keys
# for the key target.
seeds() {
  local t=$1 dir="$work/$t/seeds"
  mkdir -p "$dir"
  case $t in
    statements) cp "$root"/tests/golden/*.in "$dir"/ ;;
    mfile) cp "$root"/tests/golden/*.m "$dir"/ ;;
    keys) for f in "$root"/tests/golden/*.in; do tr '\n' '\r' < "$f" > "$dir/$(basename "$f")"; done ;;
    # A kept session (a statement, a displayed matrix, an error header),
    # the 0 that ends the file, then keys.
    kept) for f in "$root"/tests/golden/*.in; do
            { printf '\3\r\n\1#>\7x = [1 2; 3 4]\r\n\r\n\3x = \r\n\5[ 1.000 2.000\r\n 3.000 4.000 ]\6\r\n'
              printf '\2<2>\4: File not found\r\n\0'
              tr '\n' '\r' < "$f"; } > "$dir/$(basename "$f")"
          done ;;
  esac
}

maxlen() { case $1 in keys) echo 2048 ;; kept) echo 8192 ;; *) echo 4096 ;; esac; }

jobs=${QV_FUZZ_JOBS:-1}
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$work/$t/corpus" "$work/$t/artifacts"
  cp "$here/corpus/$t"/* "$work/$t/corpus/" 2>/dev/null || true
  seeds "$t"
done
chown -R nobody "$work" 2>/dev/null || true

for t in "${targets[@]}"; do
  for j in $(seq "$jobs"); do
    ( cd "$work/$t" &&
      UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=detect_leaks=1 \
      "${as_user[@]}" "$bin/fuzz_$t" corpus seeds -dict="$here/qorveld.dict" \
        -max_total_time="$secs" -max_len="$(maxlen "$t")" -timeout=20 -rss_limit_mb=2048 \
        -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$work/$t/artifacts/" \
        > "$work/$t/log.$j" 2>&1 ) &
    pids+=($!)
  done
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done

total=0
for t in "${targets[@]}"; do
  runs=0
  for log in "$work/$t"/log.*; do
    r=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    runs=$((runs + ${r:-0}))
  done
  total=$((total + runs))
  found=$(ls "$work/$t/artifacts" | wc -l)
  printf '%-12s %12s executions  %s findings\n' "$t" "$runs" "$found"
  if [ "$found" -gt 0 ]; then
    status=1
    mkdir -p fuzz-findings
    cp "$work/$t/artifacts"/* fuzz-findings/
    for log in "$work/$t"/log.*; do cp "$log" "fuzz-findings/$t.$(basename "$log")"; done
    grep -h -m1 -A30 'ERROR\|runtime error\|fuzz harness' "$work/$t"/log.* || true
  fi
done
printf '%-12s %12s executions\n' total "$total"

# Sessions must leave nothing behind: replay part of each corpus in rounds.
for t in "${targets[@]}"; do
  ( cd "$work/$t" && files=(corpus/*) &&
    "${as_user[@]}" "$bin/replay_$t" 4 "${files[@]:0:200}" 2>/dev/null | tail -2 ) || status=1
done

if [ "$merge" = 1 ] && [ "$status" = 0 ]; then
  for t in "${targets[@]}"; do
    mkdir -p "$work/$t/min"
    chown nobody "$work/$t/min" 2>/dev/null || true
    ( cd "$work/$t" && "${as_user[@]}" "$bin/fuzz_$t" -merge=1 -max_len="$(maxlen "$t")" \
        -close_fd_mask=3 min corpus seeds > "$work/$t/merge.log" 2>&1 )
    rm -rf "$here/corpus/$t"
    mkdir -p "$here/corpus/$t"
    cp "$work/$t/min"/* "$here/corpus/$t/"
    echo "$t: $(ls "$here/corpus/$t" | wc -l) inputs in tests/fuzz/corpus/$t"
  done
fi
exit "$status"
}
main "$@"
