#!/usr/bin/env bash
# The terminal's side of the console: Home and End as ESC [ 1 ~ and
# ESC [ 4 ~ (and the SS3 forms), a huge paste that leaves the program
# usable, frames under a locale without box characters, the notice of a
# small terminal fitted to its width with keys typed meanwhile dropped, a
# key during a long computation asking "Abort", and SIGHUP restoring the
# terminal. Run as: bash console_terminal_side.sh QORVELD
set -u
prog=$(realpath "$1")
. "$(dirname "$0")/../tmux_session.sh"
dir=$(temp_dir)

# Starts the program with the given environment; waits for the prompt.
start() {
  tmux -L "$sock" kill-session -t "$session" 2>/dev/null
  tmux -L "$sock" new-session -d -s "$session" -x 100 -y 30 \
    "cd '$dir' && env $* '$prog'; echo EXITED:\$?; stty -a | tr ' ' '\n' | grep -x -e echo -e icanon | tr '\n' ' '; echo; sleep 5"
  wait_for 'WELCOME TO QORVELD'
}
enter_prompt() {
  keys Space
  wait_for '\[F3\] Recall'
}

for term in xterm-256color screen; do
  start TERM=$term
  enter_prompt
  keys -l 'abc'
  keys -H 1b 5b 31 7e   # Home
  keys -l 'X'
  keys -H 1b 5b 34 7e   # End
  keys -l 'Y'
  keys -H 1b 4f 48      # Home, SS3 form
  keys -l 'W'
  keys -H 1b 4f 46      # End, SS3 form
  keys -l 'Z'
  wait_for '#> WXabcYZ'
  keys C-y
  type_line 'quit'
  wait_for 'EXITED:0'
done

# A pasted line of 30000 characters: the statement stops growing, Enter
# runs what was taken, and QUIT still ends the program.
start TERM=xterm-256color
enter_prompt
head -c 30000 /dev/zero | tr '\0' 'q' > "$dir/paste.txt"
tmux -L "$sock" load-buffer -b big "$dir/paste.txt"
tmux -L "$sock" paste-buffer -t "$session" -b big -d
wait_status 'too long'
keys Enter
wait_for 'Unrecognized identifier'
wait_status 'Enter a new statement'
type_line 'quit'
wait_for 'EXITED:0'
screen | grep -q -e 'echo icanon' -e 'icanon echo' || fail "terminal left raw after the paste"

# No box characters in the locale: the frames are drawn all the same.
start TERM=xterm-256color LANG=C LC_ALL=C
frame=$(row 8 | cut -c21-61)
[ -n "$(echo "$frame" | tr -d ' ')" ] || fail "LANG=C: the welcome frame is blank"
[ "$(echo "$frame" | cut -c2-40 | tr -d "$(echo "$frame" | cut -c2)")" = "" ] ||
  fail "LANG=C: the top of the frame is not one line: $frame"
enter_prompt

# A terminal too small: the notice breaks between words; keys typed while
# it shows are dropped; the screen comes back when the terminal grows.
tmux -L "$sock" resize-window -t "$session" -x 30 -y 20
wait_for 'QORVELD needs a terminal'
notice=$(screen | sed -n 1,5p | sed 's/ *$//' | tr '\n' ' ' | sed 's/ *$//')
[ "$notice" = "QORVELD needs a terminal of 80 columns and 25 rows; please enlarge it." ] ||
  fail "the notice does not fit the width: $notice"
keys -l 'zzz'
sleep 0.3
tmux -L "$sock" resize-window -t "$session" -x 100 -y 30
wait_for '\[F3\] Recall'
sleep 0.2
screen | grep -q 'zzz' && fail "keys typed while the notice showed were run"

# A key during a long computation asks "Abort"; yes stops it.
type_line 'i = 0; while i < 1000000000, i = i + 1; end'
sleep 0.5
keys x
wait_for 'Abort?  (Y/N)'
keys y
wait_for 'User break'

# SIGHUP restores the terminal before the program dies of it.
shell=$(tmux -L "$sock" display -p -t "$session" '#{pane_pid}')
pid=$(pgrep -P "$shell" | head -1)
[ -n "$pid" ] || fail "program not found"
expect_terminal_taken "before SIGHUP"
kill -HUP "$pid"
wait_for 'EXITED:129'
screen | grep -q -e 'echo icanon' -e 'icanon echo' || fail "terminal left raw after SIGHUP"
expect_terminal_restored "after SIGHUP"
exit 0
