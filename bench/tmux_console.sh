# Sourced by the benchmarks that time the full screen through tmux: starts
# $prog (under TERM $term) on a private tmux server, past the welcome
# window to the first prompt. Then: keys ARGS (send-keys), cap (the pane's
# text), median_ms LABEL (the median of the numbers on standard input).
sock=qvbench$$
trap 'tmux -L "$sock" kill-server 2>/dev/null' EXIT
tmux -L "$sock" new-session -d -s b -x 100 -y 30 "env -u ESCDELAY TERM=$term $prog; sleep 2"
tmux -L "$sock" set -s escape-time 0
keys() { tmux -L "$sock" send-keys -t b "$@"; }
cap() { tmux -L "$sock" capture-pane -p -t b; }
until cap | grep -q 'WELCOME TO QORVELD'; do sleep 0.05; done
keys Space
until cap | grep -q 'Recall'; do sleep 0.05; done
median_ms() {
  sort -n | awk -v label="$1" '{a[NR]=$1} END {printf "%s: %d ms (median of %d; min %d, max %d)\n", label, a[int((NR+1)/2)], NR, a[1], a[NR]}'
}
