#!/usr/bin/env bash
# The full-screen console in a real terminal: key line, prompt, statements
# typed and answered in the transcript, editing keys, the notice of a too
# small terminal and the repaint after it grows again, QUIT restoring the
# terminal. Run as: bash full_screen_console.sh QORVELD
set -u
prog=$(realpath "$1")
. "$(dirname "$0")/../tmux_session.sh"
dir=$(temp_dir)
start_session "$dir" "$prog"

wait_for 'WELCOME TO QORVELD'
screen | grep -q '╔═' || fail "frame not drawn with box characters"
keys Space                      # a key ends the welcome early
wait_for '\[F3\] Recall'
screen | sed -n 3p | grep -q '^ #>' || fail "no prompt on the first statement row"
# Typing, Left and Backspace: "x = 43" becomes "x = 3".
keys -l 'x = 43'
keys Left BSpace End Enter
wait_for '3.000'
screen | grep -q '#> x = 3' || fail "statement not echoed as edited"
screen | grep -q 'Line *[0-9]* *Col' || fail "no Line/Col in the status line"
# F3 recalls the statement; Ctrl-J (the host's Shift+Enter) submits it again.
keys F3
wait_for 'Edit this statement'
keys C-j
for _ in $(seq 50); do [ "$(screen | grep -c '3.000')" -ge 2 ] && break; sleep 0.1; done
[ "$(screen | grep -c '3.000')" -ge 2 ] || fail "F3 and Ctrl-J did not run the statement again"
# Esc cancels a statement being typed.
keys -l 'junk'
keys Escape
sleep 0.3
screen | grep -q 'junk' && fail "Esc left the statement"
# A terminal smaller than 80x25 shows the notice; growing it repaints.
tmux -L "$sock" resize-window -t "$session" -x 60 -y 20
wait_for 'needs a terminal of 80 columns'
tmux -L "$sock" resize-window -t "$session" -x 100 -y 30
wait_for '#> x = 3'
keys -l 'quit'
keys Enter
wait_for 'EXITED:0'
screen | grep -q 'Recall' && fail "screen not cleared at the end"

# SIGTERM restores the terminal before the program dies of it.
tmux -L "$sock" kill-session -t "$session"
tmux -L "$sock" new-session -d -s "$session" -x 100 -y 30 \
  "cd '$dir' && '$prog'; echo EXITED:\$?; stty -a | tr ' ' '\n' | grep -x -e echo -e icanon | tr '\n' ' '; echo; sleep 5"
wait_for 'WELCOME TO QORVELD'
shell=$(tmux -L "$sock" display -p -t "$session" '#{pane_pid}')
pid=$(pgrep -P "$shell" | head -1)
[ -n "$pid" ] || fail "program not found"
kill -TERM "$pid"
wait_for 'EXITED:143'
screen | grep -q -e 'echo icanon' -e 'icanon echo' || fail "terminal left raw after SIGTERM"
exit 0
