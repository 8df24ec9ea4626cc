#!/usr/bin/env bash
# P4: bytes written to the terminal per key typed at the prompt, and for
# opening and closing the F10 menu. Runs the program in a private tmux
# server, captures what it writes with pipe-pane, and prints the figures.
# Run as: bash bench/p4_key_bytes.sh QORVELD [TERM]
set -u
prog=$(realpath "$1")
term=${2:-xterm-256color}
sock=qvp4$$
out=$(mktemp)
# A state directory of its own: no kept transcript is loaded, and none is
# left in the user's.
state=$(mktemp -d)
trap 'tmux -L "$sock" kill-server 2>/dev/null; rm -rf "$out" "$state"' EXIT
tmux -L "$sock" new-session -d -s p4 -x 100 -y 30 "TERM=$term XDG_STATE_HOME='$state' '$prog'; sleep 2"
wait_for() {
  for _ in $(seq 100); do tmux -L "$sock" capture-pane -p -t p4 | grep -q -- "$1" && return 0; sleep 0.05; done
  echo "timed out waiting for $1"; exit 1
}
wait_for 'WELCOME'
tmux -L "$sock" send-keys -t p4 Space
wait_for 'Recall'
sleep 0.3
measure() {  # name, count, delay, keys... (each key sent and given time on its own)
  local name=$1 count=$2 delay=$3 k
  shift 3
  : > "$out"
  tmux -L "$sock" pipe-pane -t p4 -O "cat >> '$out'"
  sleep 0.2
  for _ in $(seq "$count"); do
    for k in "$@"; do
      if [ "${#k}" = 1 ]; then tmux -L "$sock" send-keys -t p4 -l "$k"; else tmux -L "$sock" send-keys -t p4 "$k"; fi
      sleep "$delay"
    done
  done
  sleep 0.3
  tmux -L "$sock" pipe-pane -t p4
  sleep 0.1
  local bytes
  bytes=$(wc -c < "$out")
  echo "$name: $bytes bytes for $count, $(awk -v b="$bytes" -v n="$count" 'BEGIN { printf "%.1f", b / n }') per key"
}
measure "typed character" 60 0.05 x
tmux -L "$sock" send-keys -t p4 C-y
sleep 0.2
measure "Left" 60 0.05 Left
measure "F10 then Esc (menu open and close)" 5 0.3 F10 Escape
echo "(the main menu covers 24 x 15 = 360 cells)"
