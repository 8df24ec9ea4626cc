#!/usr/bin/env bash
# The delay of Esc on the terminal: the time from tmux sending Esc to the
# screen showing its effect (the statement typed at the prompt emptied),
# polled through capture-pane every few milliseconds. Median of the runs.
#   bench/esc_delay.sh [path-to-qorveld] [runs] [TERM]
set -u
prog=$(realpath "${1:-build/qorveld}")
runs=${2:-15}
term=${3:-xterm-256color}
. "$(dirname "$0")/tmux_console.sh"
times=()
for _ in $(seq "$runs"); do
  keys -l 'abcdef'
  until cap | grep -q '#> abcdef'; do sleep 0.01; done
  t0=$(date +%s%N)
  keys Escape
  while cap | grep -q '#> abcdef'; do :; done
  t1=$(date +%s%N)
  times+=($(((t1 - t0) / 1000000)))
done
printf '%s\n' "${times[@]}" | median_ms "Esc delay"
