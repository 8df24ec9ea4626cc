#!/usr/bin/env bash
# run_case.sh QORVELD DIR NAME
# Pipes DIR/NAME.in to the program in line mode, from inside DIR (so that .m
# files beside the cases are found), and compares standard output with
# DIR/NAME.out. NAME.args, when present, holds extra command-line arguments;
# NAME.status, when present, holds the expected exit status (default: any).
set -u
prog=$1 dir=$2 name=$3
args=()
[ -f "$dir/$name.args" ] && read -r -a args < "$dir/$name.args"
cd "$dir" || exit 2
actual=$(mktemp)
trap 'rm -f "$actual"' EXIT
"$prog" "${args[@]}" < "$dir/$name.in" > "$actual" 2>/dev/null
status=$?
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
