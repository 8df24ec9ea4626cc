#!/usr/bin/env bash
# The console in a Linux terminal, under TERM=xterm-256color and screen:
# a bracketed paste of three lines runs all three statements, and one sent
# while a loop runs asks no "Abort" and runs after it; the working notice
# shows during a long loop, a key there still asks "Abort", and the notice
# is gone after it; a program starts on a cleared screen, and Up in the
# pause after it, F1 or Up at its return prompt, is one key that leaves
# nothing in the next statement; End then Backspace on a CR LF line of the
# editor deletes its last character; after SIGTSTP and SIGCONT, and on
# Ctrl-L, the whole screen is drawn again; bracketed paste and meta mode
# are off after QUIT and SIGTERM; NO_COLOR gives the Monochrome palette. Then Home and
# End work under TERM=rxvt-unicode, and a terminal shrunk too small shows
# its notice alone.
# Run as: bash paste_programs_and_repaint.sh QORVELD
set -u
prog=$(realpath "$1")
. "$(dirname "$0")/../tmux_session.sh"
dir=$(temp_dir)

# The program runs in a process group of its own in the foreground, under
# a parent that waits for it, as a job-control shell runs it: a process
# group without such a parent (the pane's shell's own) is never stopped by
# SIGTSTP.
foreground=$(temp_dir)/foreground.py
cat > "$foreground" <<'PY'
import os, signal, sys
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    os.tcsetpgrp(0, os.getpid())
    os.execvp(sys.argv[1], sys.argv[1:])
_, status = os.waitpid(pid, 0)
sys.exit(os.waitstatus_to_exitcode(status))
PY
start() {
  tmux -L "$sock" kill-session -t "$session" 2>/dev/null
  start_session "$dir" env -u COMSPEC SHELL=/bin/sh "$@" python3 "$foreground" "$prog"
  wait_for 'WELCOME TO QORVELD'
  keys Space
  wait_for '\[F3\] Recall'
}
program_pid() {
  local pid
  pid=$(pgrep -P "$(pgrep -P "$(pane '#{pane_pid}')" | head -1)" | head -1)
  [ -n "$pid" ] || fail "program not found"
  echo "$pid"
}
paste_text() {
  tmux -L "$sock" set-buffer -b qvpaste "$1"
  tmux -L "$sock" paste-buffer -p -d -b qvpaste -t "$session"
}
# Waits (up to 30 s) for the status line to leave the working notice.
wait_idle() {
  for _ in $(seq 300); do
    row 24 | grep -q 'Working' || { screen | grep -q "$1" && return 0; }
    sleep 0.1
  done
  fail "$term: the statement did not end: $1"
}

for term in xterm-256color screen; do
  start TERM=$term

  # Three pasted lines are three statements.
  paste_text $'p1 = 11\np2 = 22\np3 = 33\n'
  wait_for '33.000'
  screen | grep -q '11.000' || fail "$term: the first pasted line did not run"
  screen | grep -q '22.000' || fail "$term: the second pasted line did not run"

  # Pasted while a statement runs: no "Abort", it runs afterwards.
  type_line 'i = 0; while i < 2e8, i = i + 1; end'
  paste_text $'q1 = 44\nq2 = 55\n'
  for _ in $(seq 300); do
    screen | grep -q 'Abort' && fail "$term: pasted text reached the break poll"
    screen | grep -q '55.000' && break
    sleep 0.1
  done
  screen | grep -q '55.000' || fail "$term: the text pasted during the loop did not run"
  screen | grep -q '44.000' || fail "$term: the first line pasted during the loop did not run"

  # The working notice, a key that interrupts, and the design's texts after.
  type_line 'i = 0; while i < 1e9, i = i + 1; end'
  wait_status 'Working ... [0-9]* s   (press a key to interrupt)'
  keys x
  wait_for 'Abort?  (Y/N)'
  keys y
  wait_for 'User break in interpreter'
  wait_idle 'Enter a new statement'
  type_line 'i = 0; while i < 5e8, i = i + 1; end'
  wait_status 'Working'
  wait_idle 'Enter a new statement'

  # A program on a cleared screen; Up in the pause after it is one key.
  type_line '!echo hi'
  wait_for '^hi$'
  [ -z "$(row 0)" ] || fail "$term: the top row was not cleared for the program"
  row 1 | grep -q '^Executing ' || fail "$term: the program did not start at the top left"
  screen | grep -q '33.000' && fail "$term: the transcript was left under the program"
  keys Up
  wait_for '\[F3\] Recall'
  type_line 'z = 7'
  wait_for '#> z = 7'
  # Again, and F1 at the return prompt; this run starts on a cleared screen
  # too, not under the last one.
  type_line '!echo hi'
  wait_for 'Press a key to return to QORVELD:'
  [ "$(screen | grep -c '^hi$')" = 1 ] || fail "$term: the second run was appended to the first"
  keys F1
  wait_for '\[F3\] Recall'
  type_line 'v = 9'
  wait_for '#> v = 9'
  type_line '!echo hi'
  wait_for 'Press a key to return to QORVELD:'
  keys Up
  wait_for '\[F3\] Recall'
  type_line 'w = 8'
  wait_for '#> w = 8'

  # End, Backspace on a CR LF line of the editor.
  printf 'y = x .* x\r\n' > "$dir/e.txt"
  type_line 'edit e.txt'
  wait_for 'Editing '
  keys End BSpace M-s M-x
  wait_for '\[F3\] Recall'
  [ "$(od -An -c "$dir/e.txt" | tr -s ' ')" = " y = x . * \r \n" ] || fail "$term: End, Backspace gave: $(od -c "$dir/e.txt")"

  # Stopped and continued from outside: the whole screen again.
  pid=$(program_pid)
  kill -TSTP "$pid"
  for _ in $(seq 50); do screen | grep -q '\[F3\] Recall' || break; sleep 0.1; done
  screen | grep -q '\[F3\] Recall' && fail "$term: the terminal was not given back at the stop"
  kill -CONT "$pid"
  wait_for '\[F3\] Recall'
  wait_for '#> w = 8'

  # Ctrl-L after something else wrote over the screen.
  printf '\033[H\033[2J' > "$(pane '#{pane_tty}')"
  for _ in $(seq 20); do screen | grep -q '\[F3\] Recall' || break; sleep 0.1; done
  keys C-l
  wait_for '\[F3\] Recall'
  wait_for '#> w = 8'
  type_line 'quit'
  wait_for 'EXITED:0'
  expect_terminal_restored "$term: after QUIT"
done

# Bracketed paste is off again after QUIT and after SIGTERM: text pasted
# into what runs next arrives without the paste marks.
for how in quit term; do
  tmux -L "$sock" kill-session -t "$session" 2>/dev/null
  start_session "$dir" sh -c "TERM=xterm-256color '$prog'; cat -v"
  wait_for 'WELCOME TO QORVELD'
  keys Space
  wait_for '\[F3\] Recall'
  tmux -L "$sock" pipe-pane -t "$session" "cat > '$dir/written.$how'"
  if [ $how = quit ]; then
    type_line 'quit'
  else
    kill -TERM "$(pgrep -P "$(pgrep -P "$(pane '#{pane_pid}')" | head -1)" | head -1)"
  fi
  for _ in $(seq 50); do screen | grep -q 'Recall' || break; sleep 0.1; done
  paste_text $'after-exit\n'
  wait_for 'after-exit'
  screen | grep -q '200~' && fail "bracketed paste still on after $how"
  # Meta mode (xterm's ESC [?1034h at start) is reset too.
  grep -q $'\e\\[?1034l' "$dir/written.$how" || fail "meta mode not reset after $how"
done

# NO_COLOR: the key line in the Monochrome palette (dark grey on light
# grey), not the Default Colors' light cyan on red.
for term in xterm-256color screen; do
  start TERM=$term NO_COLOR=1
  keyline=$(tmux -L "$sock" capture-pane -p -e -t "$session" | sed -n 1p)
  echo "$keyline" | grep -q '47m' || fail "$term, NO_COLOR: the key line is not on light grey"
  echo "$keyline" | grep -q '41m' && fail "$term, NO_COLOR: the key line is in the default colours"
  start TERM=$term NO_COLOR=
  tmux -L "$sock" capture-pane -p -e -t "$session" | sed -n 1p | grep -q '41m' ||
    fail "$term, NO_COLOR empty: the default colours are not used"
done

# Home and End as tmux sends them (ESC [1~, ESC [4~) under rxvt-unicode's
# terminfo, which names those Find and Select.
start TERM=rxvt-unicode
keys -l '= 12'
keys Home
keys -l 'x '
keys End
keys -l '3'
keys Enter
wait_for '123.000'
screen | grep -q '#> x = 123' || fail "rxvt-unicode: Home and End did not move the cursor"

# Shrunk below 80x25: the notice alone, nothing of the old screen beside it.
tmux -L "$sock" resize-window -t "$session" -x 60 -y 20
wait_for 'enlarge it'
[ "$(screen | grep -c '[^ ]')" = 2 ] || fail "cells of the old screen were left beside the notice"
tmux -L "$sock" resize-window -t "$session" -x 100 -y 30
wait_for '#> x = 123'
exit 0
