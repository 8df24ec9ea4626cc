#!/usr/bin/env bash
# On a real terminal the program takes statements typed at the keyboard and
# answers them; QUIT ends it. Run as: bash line_mode_on_terminal.sh QORVELD
set -u
prog=$1
command -v tmux >/dev/null || { echo "tmux missing"; exit 1; }
sock=qv$$
session=qv
tmux -L "$sock" new-session -d -s "$session" -x 100 -y 30 "$prog --plain; echo EXITED:\$?; sleep 5"
trap 'tmux -L "$sock" kill-server 2>/dev/null' EXIT
screen() { tmux -L "$sock" capture-pane -p -t "$session"; }
wait_for() {
  for _ in $(seq 50); do screen | grep -q -- "$1" && return 0; sleep 0.1; done
  echo "timed out waiting for: $1"; screen; exit 1
}
type_line() {
  tmux -L "$sock" send-keys -t "$session" -l "$1"
  tmux -L "$sock" send-keys -t "$session" Enter
}
type_line 'A = [1 2; 3 4];'
type_line 'B = A*2' 
wait_for '8.000'
type_line 'quit' 
wait_for 'EXITED:0'
screen | grep -q 'B =' || { echo "no display of B"; screen; exit 1; }
exit 0
