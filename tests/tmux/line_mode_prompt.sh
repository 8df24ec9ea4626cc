#!/usr/bin/env bash
# Line mode typed at a terminal: the prompt shows before each statement,
# every statement (continuation lines too) shows once, Ctrl-C at the prompt
# drops only the line being typed, and Ctrl-D quits with status 0. With
# TERM unset or unknown the program comes up in the same line mode, with a
# notice. Run as: bash line_mode_prompt.sh QORVELD
set -u
prog=$(realpath "$1")
. "$(dirname "$0")/../tmux_session.sh"
dir=$(temp_dir)
for how in plain noterm badterm; do
  case $how in
    plain) cmd="'$prog' --plain" ;;
    noterm) cmd="env -u TERM '$prog'" ;;
    badterm) cmd="TERM=qv-nonsense '$prog'" ;;
  esac
  tmux -L "$sock" new-session -d -s "$session" -x 100 -y 30 \
    "cd '$dir' && $cmd; echo EXITED:\$?; sleep 5"
  wait_for '#>'
  if [ "$how" != plain ]; then
    screen | grep -q 'using line mode' || fail "$how: no notice"
  fi
  keys -l 'abc'
  keys C-c
  type_line 'x = 3'
  wait_for '3.000'
  type_line 'for i = 1:2'
  type_line 'x = x + i'
  type_line 'end'
  type_line 'x'
  wait_for '6.000'
  keys C-d
  wait_for 'EXITED:0'
  s=$(screen)
  echo "$s" | grep -q 'User break' && fail "$how: Ctrl-C at the prompt broke the next statement"
  [ "$(echo "$s" | grep -c -- 'x = 3')" = 1 ] || fail "$how: the statement does not show once"
  [ "$(echo "$s" | grep -c -- 'x = x + i')" = 1 ] || fail "$how: a continuation line does not show once"
  echo "$s" | grep -q '^ #> x = 3$' || fail "$how: no prompt before the statement"
  echo "$s" | grep -q '^ #> abc^C$' || fail "$how: the dropped line is not left as typed"
  echo "$s" | grep -q '^EXITED:0$' || fail "$how: Ctrl-D did not end the line before the exit"
  tmux -L "$sock" kill-session -t "$session"
done

# Standard output to a file: it holds exactly the transcript's bytes; the
# prompt went to the terminal (standard error).
tmux -L "$sock" new-session -d -s "$session" -x 100 -y 30 \
  "cd '$dir' && '$prog' --plain > out.txt; echo EXITED:\$?; sleep 5"
wait_for '#>'
type_line 'y = 4'
keys C-d
wait_for 'EXITED:0'
printf ' \n #> y = 4\n\n y = \n [        4.000     ] \n \n' | cmp -s - "$dir/out.txt" ||
  fail "standard output is not the transcript: $(od -c "$dir/out.txt" | head)"
exit 0
