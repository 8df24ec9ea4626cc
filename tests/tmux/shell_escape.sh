#!/usr/bin/env bash
# Programs and the shell from the full-screen console: "!echo hi" shows
# "Executing ...", the output and the return prompt on the normal screen and
# comes back to a repainted console; "!" alone starts the shell, and exit
# returns at once; F10 "S" does the same when the main menu offers it.
# After each, the console's keys still work.
# Run as: bash shell_escape.sh QORVELD
set -u
prog=$(realpath "$1")
. "$(dirname "$0")/../tmux_session.sh"
dir=$(temp_dir)
start_session "$dir" env -u COMSPEC SHELL=/bin/sh "$prog"

wait_for 'WELCOME TO QORVELD'
keys Space
wait_for '\[F3\] Recall'

# Back in the console: a statement runs, F3 recalls it and Ctrl-J runs it
# again.
console_still_works() {
  local value=$1
  type_line "y = $value"
  wait_for "$value.000"
  keys F3
  wait_for 'Edit this statement'
  keys C-j
  for _ in $(seq 50); do [ "$(screen | grep -c "$value.000")" -ge 2 ] && return 0; sleep 0.1; done
  fail "F3 did not recall y = $value"
}

type_line '!echo hi'
wait_for 'Executing '
wait_for '^hi$'
screen | grep -q 'Executing .*echo  *hi' || fail "no Executing line naming the program"
wait_for 'Press a key to return to QORVELD:'
screen | grep -q '\[F3\] Recall' && fail "the console was still shown while the program ran"
# The return prompt reads its key unechoed; the screen and cursor are the
# shell's already.
[ "$(pane '#{alternate_on}')" = 0 ] || fail "the program ran on the alternate screen"
[ "$(pane '#{cursor_flag}')" = 1 ] || fail "the program ran with the cursor hidden"
keys x
wait_for '\[F1\] Help Menu'
screen | grep -q '#> !echo hi' || fail "console not repainted after the program"
screen | grep -q 'Press a key to return' && fail "the program's screen is still shown"
console_still_works 7

# A program gets the terminal with canonical input and echo.
type_line '!stty -a'
wait_for 'Press a key to return to QORVELD:'
modes=$(screen | tr ' ;' '\n\n')
echo "$modes" | grep -qx icanon || fail "a program ran without canonical input"
echo "$modes" | grep -qx echo || fail "a program ran without echo"
keys x
wait_for '\[F1\] Help Menu'

# The shell: no return prompt after exit.
type_line '!'
wait_for 'Executing secondary command processor: /bin/sh'
wait_for 'Type EXIT to return to QORVELD'
type_line 'echo in-the-shell'
wait_for '^in-the-shell'
expect_terminal_restored "in the shell"
type_line 'exit'
wait_for '\[F1\] Help Menu'
screen | grep -q 'Press a key to return' && fail "a return prompt after the shell"
expect_terminal_taken "back from the shell"
console_still_works 8

# F10 and "S" submit "!" when the main menu is there.
keys F10
sleep 0.5
if screen | grep -q '\[S\]hell escape'; then
  keys S
  wait_for 'Type EXIT to return to QORVELD'
  type_line 'exit'
  wait_for '\[F1\] Help Menu'
  console_still_works 9
fi

type_line 'quit'
wait_for 'EXITED:0'
expect_terminal_restored "after QUIT"
