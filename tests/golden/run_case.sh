#!/usr/bin/env bash
# run_case.sh QORVELD DIR NAME
# Pipes DIR/NAME.in to the program in line mode, from inside DIR (so that .m
# files beside the cases are found), and compares standard output with
# DIR/NAME.out. NAME.args, when present, holds extra command-line arguments;
# NAME.status, when present, holds the expected exit status (default: any).
# NAME.setup, when present, is a shell script run in a fresh temporary
# directory (the case directory in $CASES), in which the case then runs;
# in its output that directory reads as /tmp/qvgolden.XXXXXX (the same
# length) and every date and time stamp as YY-MM-DD hh:mm:ss.
set -u
prog=$1 dir=$2 name=$3
args=()
[ -f "$dir/$name.args" ] && read -r -a args < "$dir/$name.args"
actual=$(mktemp)
work=
trap 'rm -f "$actual"; [ -n "$work" ] && rm -rf "$work"' EXIT
if [ -f "$dir/$name.setup" ]; then
  work=$(mktemp -d /tmp/qvgolden.XXXXXX)
  cd "$work" || exit 2
  CASES=$dir bash "$dir/$name.setup" || { echo "setup failed"; exit 2; }
else
  cd "$dir" || exit 2
fi
"$prog" "${args[@]}" < "$dir/$name.in" > "$actual" 2>/dev/null
status=$?
if [ -n "$work" ]; then
  sed -i -e "s|$work|/tmp/qvgolden.XXXXXX|g" \
    -e 's/[0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]/YY-MM-DD hh:mm:ss/g' "$actual"
fi
if [ -f "$dir/$name.status" ]; then
  want=$(cat "$dir/$name.status")
  if [ "$status" != "$want" ]; then
    echo "exit status $status, expected $want"
    exit 1
  fi
fi
if ! cmp -s "$actual" "$dir/$name.out"; then
  echo "output differs from $name.out:"
  diff <(cat -A "$dir/$name.out") <(cat -A "$actual") | head -60
  exit 1
fi
