#!/usr/bin/env bash
# Standard input that ends without a SIGHUP: the program reads its keys from
# the terminal of a second tmux window (not its controlling terminal, so
# closing it sends no signal) and shows its screen in the first. When the
# second window goes, the program ends as QUIT does: exit status 0, the
# diary closed with its banner, the terminal given back; in the editor, an
# unsaved change is not written. Before this the key read spun for ever.
# Run as: bash terminal_input_end.sh QORVELD
set -u
prog=$(realpath "$1")
. "$(dirname "$0")/../tmux_session.sh"
dir=$(temp_dir)

# The keys' window first (its terminal's name in $dir/keys.tty), then the
# program's, which is the one the helpers look at.
start() {
  tmux -L "$sock" kill-server 2>/dev/null
  rm -f "$dir/keys.tty"
  tmux -L "$sock" new-session -d -s "$session" -x 100 -y 30 -n keys "tty > '$dir/keys.tty'; exec sleep 600"
  for _ in $(seq 50); do [ -s "$dir/keys.tty" ] && break; sleep 0.1; done
  tmux -L "$sock" new-window -t "$session" -n prog \
    "cd '$dir' && '$prog' < \$(cat keys.tty); echo EXITED:\$?; sleep 5"
  wait_for 'WELCOME TO QORVELD'
  send_line ''  # ends the welcome window
  wait_for '\[F3\] Recall'
}
# A line typed in the keys' window; its terminal is in canonical mode, so
# the line arrives whole and its line feed is Shift+Enter, which submits.
send_line() {
  tmux -L "$sock" send-keys -t "$session:keys" -l "$1"
  tmux -L "$sock" send-keys -t "$session:keys" Enter
}
end_input() { tmux -L "$sock" kill-window -t "$session:keys"; }

# At the prompt, with a diary open.
start
send_line 'diary d.txt'
wait_for 'Diary file: .*d.txt opened'
end_input
wait_for 'EXITED:0'
expect_terminal_restored "after the end of input"
grep -q 'Diary file: .*d.txt closed at' "$dir/d.txt" || fail "the diary has no closing banner"

# In the editor, with a change made.
printf 'abc\n' > "$dir/e.txt"
start
send_line 'edit e.txt'
wait_for 'Editing '
send_line 'zz'
wait_for 'zzabc'
end_input
wait_for 'EXITED:0'
expect_terminal_restored "after the end of input in the editor"
[ "$(cat "$dir/e.txt")" = abc ] || fail "the unsaved change was written"
exit 0
