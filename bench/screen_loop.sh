#!/usr/bin/env bash
# The scalar loop on the full screen (where the break poll's watcher runs
# and the working notice shows), for a loop of N turns: the wall time from
# Enter sent through tmux to the result shown, and the processor time the
# program used meanwhile (all its threads, from /proc). Medians of the runs.
#   bench/screen_loop.sh [path-to-qorveld] [runs] [turns]
set -u
prog=$(realpath "${1:-build/qorveld}")
runs=${2:-7}
term=xterm-256color
turns=${3:-1e7}
. "$(dirname "$0")/tmux_console.sh"
pid=$(pgrep -P "$(tmux -L "$sock" display -p -t b '#{pane_pid}')" | head -1)
tick=$(getconf CLK_TCK)
cpu_ms() { awk -v t="$tick" '{print int(($14 + $15) * 1000 / t)}' "/proc/$pid/stat"; }
times=() cpus=()
for r in $(seq "$runs"); do
  keys -l "i = 0; while i < $turns, i = i + 1; end, r = $r"
  until cap | grep -q "end, r = $r"; do sleep 0.005; done
  c0=$(cpu_ms)
  t0=$(date +%s%N)
  keys Enter
  until cap | grep -q "^ \[ *$r\.000 *\]"; do sleep 0.005; done
  t1=$(date +%s%N)
  times+=($(((t1 - t0) / 1000000)))
  cpus+=($(($(cpu_ms) - c0)))
done
printf '%s\n' "${times[@]}" | median_ms "loop of $turns turns on the screen, wall"
printf '%s\n' "${cpus[@]}" | median_ms "loop of $turns turns on the screen, processor"
