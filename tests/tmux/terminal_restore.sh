#!/usr/bin/env bash
# The terminal is given back, as stty and tmux see it (canonical input with
# echo, the normal screen, the cursor shown), when the program ends by QUIT,
# by SIGTERM at the prompt, and by SIGSEGV (raised through the test hook
# QORVELD_TEST_SIGSEGV_AFTER_KEYS) while the welcome window has the cursor
# hidden. SIGHUP and the shell escape are checked in console_terminal_side.sh
# and shell_escape.sh. Run as: bash terminal_restore.sh QORVELD
set -u
prog=$(realpath "$1")
. "$(dirname "$0")/../tmux_session.sh"
dir=$(temp_dir)

# Starts the program (with the given environment) afresh.
start() {
  tmux -L "$sock" kill-session -t "$session" 2>/dev/null
  start_session "$dir" env "$@" "$prog"
  wait_for 'WELCOME TO QORVELD'
}
program_pid() {
  local pid
  pid=$(pgrep -P "$(pane '#{pane_pid}')" | head -1)
  [ -n "$pid" ] || fail "program not found"
  echo "$pid"
}

# QUIT.
start TERM=screen
keys Space
wait_for '\[F3\] Recall'
expect_terminal_taken "at the prompt"
type_line 'quit'
wait_for 'EXITED:0'
expect_terminal_restored "after QUIT"

# SIGTERM at the prompt.
start TERM=screen
keys Space
wait_for '\[F3\] Recall'
type_line 'x = 1'
wait_for '1.000'
kill -TERM "$(program_pid)"
wait_for 'EXITED:143'
expect_terminal_restored "after SIGTERM"

# SIGSEGV at the key that ends the welcome window, whose cursor is off.
start TERM=screen QORVELD_TEST_SIGSEGV_AFTER_KEYS=1
expect_terminal_taken "in the welcome window"
[ "$(pane '#{cursor_flag}')" = 0 ] || fail "the welcome window shows the cursor"
keys Space
wait_for 'EXITED:139'
expect_terminal_restored "after SIGSEGV"
screen | grep -q 'WELCOME TO QORVELD' && fail "the program's screen is still shown after SIGSEGV"

# SIGSEGV inside the F10 menu, under another terminal type.
start TERM=xterm-256color QORVELD_TEST_SIGSEGV_AFTER_KEYS=3
keys Space
wait_for '\[F3\] Recall'
keys F10
wait_for '\[Q\]uit to DOS'
keys Down
wait_for 'EXITED:139'
expect_terminal_restored "after SIGSEGV in a menu"
exit 0
