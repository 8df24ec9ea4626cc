#!/usr/bin/env bash
# DIR and SAVEAS seen on a real terminal: DIR shows a directory's name in
# the highlight colours (light green on magenta) and the files beside it in
# those of normal output, also after the window has been repainted; after
# SAVEAS of a name whose banner line is 78 characters long the transcript
# still starts in its first column (it used to stay scrolled by one).
# Run as: bash dir_and_saveas_on_terminal.sh QORVELD
set -u
prog=$(realpath "$1")
. "$(dirname "$0")/../tmux_session.sh"
dir=$(temp_dir)
mkdir "$dir/sub"
echo 'x = 1' > "$dir/f.m"
start_session "$dir" env TERM=xterm-256color "$prog"
wait_for 'WELCOME TO QORVELD'
keys Space
wait_for '\[F3\] Recall'

# The row of the listing with its colours, as tmux holds them.
listing_row() { tmux -L "$sock" capture-pane -p -e -t "$session" | grep 'sub/'; }
dir_in_highlight() {
  local line
  line=$(listing_row)
  echo "$line" | grep -q '45msub/' || fail "$1: the directory is not highlighted: $(echo "$line" | cat -v)"
  echo "$line" | grep -q '45m f\.m' && fail "$1: the file is highlighted too"
  return 0
}
type_line 'dir'
wait_for '(2 files.)'
dir_in_highlight "as written"
type_line 'colors'   # asks for a full repaint
wait_for '#> colors'
sleep 0.3
dir_in_highlight "after a repaint"

# "Transcript to here saved on t.txt" with its marks is 77 characters.
type_line 'saveas t.txt'
wait_for 'Transcript to here saved on t.txt'
wait_status 'Enter a new statement'
screen | grep -q '^ ---*Transcript to here saved on t.txt---*$' ||
  fail "the banner does not start in the second column"
[ "$(screen | grep -c '^ #>')" -ge 3 ] || fail "the prompts no longer start in the second column"
type_line 'x = 5'
wait_for '5.000'
screen | grep -q '^ x = *$' || fail "output after SAVEAS is scrolled"
type_line 'quit'
wait_for 'EXITED:0'
expect_terminal_restored "after QUIT"
exit 0
