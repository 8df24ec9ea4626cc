#!/usr/bin/env bash
# The scalar loop on the full screen (where the break poll's watcher runs
# and the working notice shows): wall time from Enter sent through tmux to
# the prompt's status line back, for a loop of N turns. Median of the runs.
#   bench/screen_loop.sh [path-to-qorveld] [runs] [turns]
set -u
prog=$(realpath "${1:-build/qorveld}")
runs=${2:-7}
turns=${3:-1e7}
sock=qvloop$$
trap 'tmux -L "$sock" kill-server 2>/dev/null' EXIT
tmux -L "$sock" new-session -d -s l -x 100 -y 30 "env TERM=xterm-256color $prog; sleep 2"
cap() { tmux -L "$sock" capture-pane -p -t l; }
until cap | grep -q 'WELCOME TO QORVELD'; do sleep 0.05; done
tmux -L "$sock" send-keys -t l Space
until cap | grep -q 'Recall'; do sleep 0.05; done
times=()
for r in $(seq "$runs"); do
  tmux -L "$sock" send-keys -t l -l "i = 0; while i < $turns, i = i + 1; end, r = $r"
  until cap | grep -q "end, r = $r"; do sleep 0.005; done
  t0=$(date +%s%N)
  tmux -L "$sock" send-keys -t l Enter
  until cap | grep -q "^ \[ *$r\.000 *\]"; do sleep 0.005; done
  t1=$(date +%s%N)
  times+=($(((t1 - t0) / 1000000)))
done
printf '%s\n' "${times[@]}" | sort -n | awk -v t="$turns" '{a[NR]=$1} END {printf "loop of %s turns on the screen: %d ms (median of %d; min %d, max %d)\n", t, a[int((NR+1)/2)], NR, a[1], a[NR]}'
