#!/usr/bin/env bash
# The delay of Esc on the terminal: the time from tmux sending Esc to the
# screen showing its effect (the statement typed at the prompt emptied),
# polled through capture-pane every few milliseconds. Median of the runs.
#   bench/esc_delay.sh [path-to-qorveld] [runs] [TERM]
set -u
prog=$(realpath "${1:-build/qorveld}")
runs=${2:-15}
term=${3:-xterm-256color}
sock=qvesc$$
trap 'tmux -L "$sock" kill-server 2>/dev/null' EXIT
tmux -L "$sock" new-session -d -s e -x 100 -y 30 "env -u ESCDELAY TERM=$term $prog; sleep 2"
tmux -L "$sock" set -s escape-time 0
cap() { tmux -L "$sock" capture-pane -p -t e; }
until cap | grep -q 'WELCOME TO QORVELD'; do sleep 0.05; done
tmux -L "$sock" send-keys -t e Space
until cap | grep -q 'Recall'; do sleep 0.05; done
times=()
for _ in $(seq "$runs"); do
  tmux -L "$sock" send-keys -t e -l 'abcdef'
  until cap | grep -q '#> abcdef'; do sleep 0.01; done
  t0=$(date +%s%N)
  tmux -L "$sock" send-keys -t e Escape
  while cap | grep -q '#> abcdef'; do :; done
  t1=$(date +%s%N)
  times+=($(((t1 - t0) / 1000000)))
done
printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "Esc delay: %d ms (median of %d; min %d, max %d)\n", a[int((NR+1)/2)], NR, a[1], a[NR]}'
