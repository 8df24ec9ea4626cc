#!/usr/bin/env bash
# Line mode with piped input as a filter: commands that report a failure
# count for the exit status as statement errors do; standard output that
# cannot be written is reported once with status 1; SIGINT ends the run
# with status 130; TYPE hands the file over as it is; a failing diary is
# reported when it fails. Run as: bash exit_status.sh QORVELD
set -u
prog=$(realpath "$1")
dir=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$dir"' EXIT
cd "$dir" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# One line of input each: the exit status it must give.
while IFS='|' read -r want line; do
  printf '%s\n' "$line" | "$prog" >out.txt 2>/dev/null
  status=$?
  [ "$status" = "$want" ] || fail "'$line' gives status $status, want $want: $(grep '<' out.txt | head -2)"
done <<'CASES'
0|x = 1
0|dir .
0|chdir .
1|type nosuch.txt
1|chdir /nonexistent/qv
1|dir /nonexistent/qv/*
1|!qv-no-such-program-here
1|!/nonexistent/qv/prog
1|diary /nonexistent/qv/d
1|saveas /nonexistent/qv/t
CASES

# Standard output that fails: one message, status 1.
printf 'x = 3\ny = 4\n' | "$prog" >/dev/full 2>err.txt
status=$?
[ "$status" = 1 ] || fail "output to /dev/full gives status $status"
[ "$(grep -c 'write error on standard output' err.txt)" = 1 ] || fail "/dev/full: $(cat err.txt)"
# A reader that has gone while SIGPIPE is ignored: the write fails with EPIPE.
(trap '' PIPE; { printf 'x = 1\n'; sleep 1; printf 'y = 2\n'; } | "$prog" 2>err.txt | head -c 1 >/dev/null
 echo "${PIPESTATUS[1]}" > st.txt)
[ "$(cat st.txt)" = 1 ] || fail "a closed pipe gives status $(cat st.txt)"
grep -q 'write error on standard output' err.txt || fail "closed pipe: $(cat err.txt)"

# SIGINT: while the program waits for more input, and while a statement runs.
mkfifo feed
"$prog" < feed > wait.out 2>/dev/null &
pid=$!
pids+=("$pid")
exec 3>feed
printf 'x = 1\n' >&3
for _ in $(seq 50); do grep -q 'x =' wait.out && break; sleep 0.1; done
kill -INT "$pid"
wait "$pid"
status=$?
exec 3>&-
[ "$status" = 130 ] || fail "SIGINT while waiting for input gives status $status"
printf 'i = 0;\nwhile 1, i = i + 1; end\nafter = 1\n' | "$prog" > loop.out 2>/dev/null &
pid=$!
pids+=("$pid")
for _ in $(seq 50); do grep -q 'while 1' loop.out && break; sleep 0.1; done
sleep 0.2
kill -INT "$pid"
wait "$pid"
status=$?
[ "$status" = 130 ] || fail "SIGINT in a running statement gives status $status"
grep -q 'User break' loop.out || fail "the running statement was not broken"
grep -q 'after = 1' loop.out && fail "the run went on after SIGINT"

# TYPE to a file: the bytes as the file holds them (a CR before a LF
# dropped); nothing filtered.
printf 'a\033[31mred\tb\r\nc\200\001d\n' > raw.txt
printf 'type raw.txt\n' | "$prog" > typed.out 2>/dev/null
printf 'a\033[31mred\tb\nc\200\001d\n' > want.txt
grep -a -F -x -f want.txt typed.out > got.txt
cmp -s got.txt want.txt || fail "TYPE changed the bytes: $(od -c typed.out | head)"

# A diary that fails is reported at once: the next statement already
# finds it closed.
printf 'rm -f d; mkdir d\n' > spoil.sh
printf 'diary d\n!sh spoil.sh\nx = 1\ndiary ?\n' | "$prog" > diary.out 2>/dev/null
status=$?
[ "$status" = 1 ] || fail "a failed diary gives status $status"
awk '/discontinued/ {seen = 1} /#> diary \?/ {exit !seen}' diary.out || fail "diary failure reported late: $(cat diary.out)"
grep -q 'No diary is now open.' diary.out || fail "DIARY ? still finds the failed diary open"

[ "$failures" = 0 ]
