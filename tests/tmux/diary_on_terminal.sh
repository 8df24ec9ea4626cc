#!/usr/bin/env bash
# The diary in the full-screen console: DIARY of an existing file asks
# Append or OverWrite; a diary on /dev/full brings the disk-problem dialog
# when it is written, and Esc gives it up with the discontinued banner while
# the transcript keeps its lines. Run as: bash diary_on_terminal.sh QORVELD
set -u
prog=$(realpath "$1")
. "$(dirname "$0")/../tmux_session.sh"
[ -e /dev/full ] || { echo "no /dev/full: skipped"; exit 0; }
dir=$(temp_dir)
start_session "$dir" "$prog"
wait_for 'WELCOME TO QORVELD'
keys Space
wait_for '\[F3\] Recall'

type_line 'diary /dev/full'
wait_for 'already exists. What to do?'
screen | grep -q '\[O\]verWrite /dev/full' || fail "no OverWrite item"
keys a
wait_for 'Diary file: /dev/full reopened at'
type_line 'x = 41'
wait_for '41.000'
type_line 'diary off'
wait_for "We have a little problem here"
screen | grep -q 'The disk is full' || fail "not the disk-full variant"
keys Escape
sleep 0.5
wait_for 'Output to diary file is discontinued'
wait_for "Can't close diary; none currently open"
keys x
sleep 0.3
screen | grep -q '#> x = 41' || fail "transcript lost its lines"
type_line 'diary ?'
wait_for 'No diary is now open.'
type_line 'quit'
wait_for 'EXITED:0'
