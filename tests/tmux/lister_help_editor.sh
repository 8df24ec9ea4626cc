#!/usr/bin/env bash
# Help, the lister and the editor in a real terminal: F1 and a topic list
# the help file, Alt-X goes back to the transcript; F2 shows the key help
# and a key closes it; EDIT of a new file asks to create it, Alt-S saves
# what was typed and the saved script runs. Run as: bash lister_help_editor.sh QORVELD
set -u
prog=$(realpath "$1")
. "$(dirname "$0")/../tmux_session.sh"
dir=$(temp_dir)
start_session "$dir" "$prog"

wait_for 'WELCOME TO QORVELD'
keys Space
wait_for '\[F3\] Recall'
type_line 'x = 3'
wait_for '3.000'

# F1, K: the keyboard topic of the help file at the top of the window.
keys F1
wait_for 'Select a topic'
keys k
wait_status 'Listing .*QORVELD.HLP'
row 1 | grep -q '^\.KEY' || fail "the .KEY line is not on the top row"
row 0 | grep -q '\[Alt-X\] Exit' || fail "no listing key line"
# Alt-X: back in the transcript, which shows what it showed before.
keys M-x
wait_for '#> HELP .KEY'
screen | grep -q '#> x = 3' || fail "the transcript is not shown again"
screen | grep -q '\[        3.000     \]' || fail "the transcript lost its output"
row 1 | grep -q '^\.KEY' && fail "the listing is still shown"
row 0 | grep -q '\[F3\] Recall' || fail "no statement-entry key line"

# F2: the key help of statement entry; an arrow key closes it.
keys F2
wait_for 'Help With  Keystrokes'
screen | grep -q 'Press any key to quit help:' || fail "no closing prompt"
keys Up
for _ in $(seq 50); do screen | grep -q 'Keystrokes' || break; sleep 0.1; done
screen | grep -q 'Keystrokes' && fail "the key help did not close"

# EDIT of a new file: asked to create it, typed, saved with Alt-S, left
# with Alt-X; the script then runs.
type_line 'edit new.m'
wait_for 'new.m does not exist. Create'
keys y
wait_status 'Editing new.m'
type_line 'y = 6*7'
keys M-s
sleep 0.3
keys M-x
wait_for '#> edit new.m'
screen | grep -q 'Save text' && fail "asked to save after Alt-S"
[ "$(od -An -c "$dir/new.m" | tr -s ' ')" = " y = 6 * 7 \r \n" ] || fail "new.m holds: $(od -c "$dir/new.m")"
type_line 'new'
wait_for '42.000'
type_line 'quit'
wait_for 'EXITED:0'
exit 0
