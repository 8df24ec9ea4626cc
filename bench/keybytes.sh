#!/usr/bin/env bash
# Bytes the full-screen program writes to the terminal per typed key: the
# program runs in a private tmux server, the pane's output is captured
# while N printable keys are typed one at a time at the prompt (each one
# echoed and the status line's column updated), and the captured bytes are
# divided by N.
#   bench/keybytes.sh [path-to-qorveld] [keys]   (default 60: one line, no scrolling)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
prog=$(realpath "${1:-build/qorveld}")
n=${2:-60}
. "$here/../tests/tmux_session.sh"
dir=$(temp_dir)
start_session "$dir" "$prog"
wait_for '#>'
sleep 3.5  # the welcome window closes by itself
keys Escape
sleep 0.3
capture="$dir/pane.out"
tmux -L "$sock" pipe-pane -o -t "$session" "cat > '$capture'"
sleep 0.2
for _ in $(seq "$n"); do
  keys -l "x"
  sleep 0.01
done
for _ in $(seq 50); do
  [ "$(screen | grep -o 'x' | wc -l)" -ge "$n" ] && break
  sleep 0.1
done
sleep 0.5
tmux -L "$sock" pipe-pane -t "$session"
bytes=$(wc -c < "$capture")
echo "keys typed: $n; bytes written: $bytes; bytes per key: $(echo "scale=1; $bytes / $n" | bc -l)"
keys Escape
type_line QUIT
