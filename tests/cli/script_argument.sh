#!/usr/bin/env bash
# A script named on the command line runs as the same file piped to
# standard input would: the same bytes on standard output and the same exit
# status; the argument after it is the search path. Arguments the program
# cannot mean are refused (status 2) or warned about.
# Run as: bash script_argument.sh QORVELD
set -u
prog=$(realpath "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
mkdir lib
printf 'function y = twice(x)\ny = 2*x;\n' > lib/twice.m
printf 'a = [1 2; 3 4];\nb = a*2\ndisp(\x27four\x27)\n' > clean.m
printf 'c = 1;\nd = c + nosuch\ne = twice(21)\n' > failing.m
# Continued statements, INPUT and PAUSE read the next lines in both forms.
printf "for i=1:2\ni\nend\nz = input('n? ')\n7\npause\nz\n" > lines.m
failures=0
check() {  # WANT FILE ARGS...: "prog FILE ARGS" against "prog ARGS < FILE", both with status WANT
  local want=$1 file=$2
  shift 2
  "$prog" "$file" "$@" </dev/null > viaArg.out 2>/dev/null
  local s1=$?
  "$prog" "$@" < "$file" > viaPipe.out 2>/dev/null
  local s2=$?
  if ! cmp -s viaArg.out viaPipe.out || [ "$s1" != "$want" ] || [ "$s2" != "$want" ]; then
    echo "FAIL: $file $*: status $s1 as an argument, $s2 piped, want $want"
    diff viaArg.out viaPipe.out | head -20
    failures=$((failures + 1))
  fi
}
check 0 clean.m
check 1 failing.m
check 1 failing.m lib
check 0 lines.m
# With the search path, twice() is found: 42 appears.
"$prog" failing.m lib 2>/dev/null | grep -q '42.000' || { echo "FAIL: the search path after a script is not used"; failures=$((failures + 1)); }

# status, a text standard error must hold (or "" for nothing), arguments
while IFS='|' read -r want text args; do
  read -r -a argv <<< "$args"
  err=$("$prog" "${argv[@]}" </dev/null 2>&1 >/dev/null)
  status=$?
  if [ "$status" != "$want" ] || { [ -n "$text" ] && [[ "$err" != *"$text"* ]]; } || { [ -z "$text" ] && [ -n "$err" ]; }; then
    echo "FAIL: qorveld $args: status $status (want $want), stderr: $err"
    failures=$((failures + 1))
  fi
done <<'CASES'
0||lib
0|warning: search path directory not found: gone|lib;gone
2|cannot open script typo.m|typo.m
2|unexpected argument: extra|clean.m lib extra
2|unexpected argument: extra|lib extra
2|options go before|clean.m --plain
2|options go before|lib --heap 1M
CASES
# -h prints the help on standard output.
"$prog" -h | grep -q -- '--fresh       start without the transcript kept from the last session' ||
  { echo "FAIL: -h does not show the help"; failures=$((failures + 1)); }
chmod 000 clean.m
if [ "$(id -u)" != 0 ]; then
  "$prog" clean.m </dev/null >/dev/null 2>&1
  [ $? = 2 ] || { echo "FAIL: an unreadable script is not a usage error"; failures=$((failures + 1)); }
fi
[ "$failures" = 0 ]
