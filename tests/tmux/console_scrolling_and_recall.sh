#!/usr/bin/env bash
# Moving through a transcript longer than the window in a real terminal:
# Up, PgUp, Ctrl-Home and Ctrl-End move the cursor and scroll the window,
# the status line names what F3 would do, and F3 on an earlier statement
# recalls it for editing; the Ctrl movement keys also work where the
# terminal description does not name them, and a terminal of 8 colours
# shows the colours of the styles.
# Run as: bash console_scrolling_and_recall.sh QORVELD
set -u
prog=$(realpath "$1")
. "$(dirname "$0")/../tmux_session.sh"
dir=$(temp_dir)
start_session "$dir" "$prog"

wait_for 'WELCOME TO QORVELD'
keys Space
wait_for '\[F3\] Recall'
# Transcript lines: 1 start-up, 2 "#> a = 7", 3 empty, 4 "a =", 5 the
# matrix, 6 blank, 7 "#> x = ones(30,1)", 8 empty, 9 "x =", 10..39 the
# rows, 40 blank, 41 the new prompt.
keys -l 'a = 7'
keys Enter
wait_for '7.000'
keys -l 'x = ones(30,1)'
keys Enter
wait_status 'Line *41 *Col *5'
row 23 | grep -q '^ #>' || fail "the prompt is not on the bottom row"
# Up: below the last row of the matrix F3 does nothing; on a row it edits x.
keys Up
wait_status 'Line *40 .*\[F3\]  does nothing'
keys Up
wait_status 'Line *39 .*\[F3\] edits matrix x ='
keys Down
# PgUp moves a page; the window cannot scroll above the first line.
keys Down PPage
wait_status 'Line *18 .*\[F3\] edits matrix x ='
row 2 | grep -q '^ #> a = 7' || fail "PgUp did not scroll to the top"
# Ctrl-End goes back to the prompt, Ctrl-Home to the first line.
keys C-End
wait_status 'Line *41 .*Enter a new statement'
row 23 | grep -q '^ #>' || fail "Ctrl-End did not bring the prompt back"
keys C-Home
wait_status 'Line *1 *Col *1'
row 1 | grep -q '^ *$' || fail "Ctrl-Home does not show the first line on the top row"
# F3 on the first statement recalls it; Enter runs it again.
keys Down
wait_status '\[F3\] recalls statement a = 7'
keys F3
wait_status 'Edit this statement, then \[Enter\] to execute'
row 23 | grep -q '^ #> a = 7' || fail "F3 did not put the statement at the prompt"
keys Enter
for _ in $(seq 50); do [ "$(screen | grep -c '7.000')" -ge 1 ] && row 23 | grep -q '^ #>' && break; sleep 0.1; done
screen | sed -n 17,24p | grep -q '7.000' || fail "the recalled statement did not run"
keys -l 'quit'
keys Enter
wait_for 'EXITED:0'

# A terminal description without the Ctrl movement keys: their xterm
# sequences still work.
tmux -L "$sock" kill-session -t "$session"
tmux -L "$sock" new-session -d -s "$session" -x 100 -y 30 \
  "cd '$dir' && TERM=screen '$prog' --fresh; echo EXITED:\$?; sleep 5"
wait_for 'WELCOME TO QORVELD'
keys Space
wait_for '\[F3\] Recall'
keys -l 'x = ones(30,1)'
keys Enter
wait_status 'Line *36 *Col *5'
keys C-Home
wait_status 'Line *1 *Col *1'
keys C-End C-PageUp
wait_status 'Line *35 *Col *5'
keys C-End
keys -l 'quit'
keys Enter
wait_for 'EXITED:0'

# A terminal of 8 colours still shows the key line on red.
tmux -L "$sock" kill-session -t "$session"
tmux -L "$sock" new-session -d -s "$session" -x 100 -y 30 \
  "cd '$dir' && TERM=xterm '$prog' --fresh; echo EXITED:\$?; sleep 5"
wait_for 'WELCOME TO QORVELD'
keys Space
wait_for '\[F3\] Recall'
tmux -L "$sock" capture-pane -e -p -t "$session" | head -1 | grep -q $'\e\\[41m' ||
  fail "key line not red on an 8-colour terminal"
keys -l 'quit'
keys Enter
wait_for 'EXITED:0'
exit 0
