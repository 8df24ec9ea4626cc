#!/usr/bin/env bash
# diary_megabyte.sh QORVELD
# The real program in line mode, with a small heap, writes more than a
# megabyte of output of every kind (matrices, execution and syntax errors,
# errors inside a function file, DISP, lines far wider than the window,
# out-of-memory errors) into a diary opened by its first statement, while
# the transcript discards its old text again and again. The diary must hold
# every line with CR LF, and with the CRs dropped be exactly the stretch of
# standard output from its opening banner to its closing banner, with every
# block of output in it.
set -u
prog=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
printf 'function y = bad(x)\ny = x / 0;\n' > bad.m

blocks=480
{
  echo "diary d.txt"
  for ((i = 1; i <= blocks; i++)); do
    cat <<'BLOCK'
A = [1 2.5; -3 4e5]
for k = 1:30, k, end
x = 1/0
q = undefinedname + 1
z = bad(3)
big = ones(40,40);
r = [1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30]
disp('some text to display')
t = 'unterminated
format long
p = pi*[1 2 3; 4 5 6]
format short
BLOCK
  done
  echo "diary off"
  echo "after = 1"
} > in.txt

"$prog" --heap 40K < in.txt > out.txt 2> err.txt
fail() { echo "FAIL: $*"; exit 1; }

size=$(wc -c < d.txt)
[ "$size" -gt 1048576 ] || fail "the diary holds only $size bytes"
lf=$(tr -cd '\n' < d.txt | wc -c)
crlf=$(grep -c $'\r$' d.txt)
[ "$lf" = "$crlf" ] || fail "$lf line feeds, $crlf of them after a carriage return"

tr -d '\r' < d.txt > d.lf
bytes=$(wc -c < d.lf)
# The diary begins and ends inside lines: it is compared byte for byte with
# the stretch of standard output that holds its opening banner at the same
# offset.
k=$(grep -b -o -m1 -F 'Diary file: ' d.lf | cut -d: -f1)
start=$(grep -b -o -m1 -F 'Diary file: ' out.txt | cut -d: -f1)
[ -n "$k" ] && [ -n "$start" ] || fail "no opening banner"
tail -c +$((start - k + 1)) out.txt | head -c "$bytes" | cmp -s - d.lf ||
  fail "the diary is not what standard output received"
grep -q ' closed at  Date/Time: ' d.lf || fail "no closing banner"
grep -q 'after = 1' d.lf && fail "text after DIARY OFF in the diary"
for what in ' #> A = \[1 2.5; -3 4e5\]' '\[22\] : Division by zero' '\[7\] : Out of memory' \
            'some text to display' '3.141592653589793' '30.000     \] '; do
  n=$(grep -c -- "$what" d.lf)
  [ "$n" -ge "$blocks" ] || fail "$what: $n times in the diary, not $blocks"
done
n=$(grep -c -- '\[        30.000     \] ' d.lf)
[ "$n" = "$blocks" ] || fail "the last value of each loop: $n times, not $blocks"
echo "diary of $size bytes, equal to standard output"
