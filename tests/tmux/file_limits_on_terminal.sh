#!/usr/bin/env bash
# Files at their limits through the real terminal: under a file-size limit
# (ulimit -f 10) the editor's Alt-S of a 20 KB file shows the disk-full
# report, the file stays as it was and the program goes on; DIARY on a
# named pipe that no one reads returns to the prompt with an error (after
# the critical-error box) instead of waiting. Run as:
# bash file_limits_on_terminal.sh QORVELD
set -u
prog=$(realpath "$1")
. "$(dirname "$0")/../tmux_session.sh"
dir=$(temp_dir)
head -c 20000 /dev/zero | tr '\0' 'q' | fold -w 79 > "$dir/big.txt"
cp "$dir/big.txt" "$dir/big.orig"
mkfifo "$dir/pipe"
printf 'ulimit -f 10\nexec "%s"\n' "$prog" > "$dir/run.sh"
start_session "$dir" bash run.sh
wait_for 'WELCOME TO QORVELD'
keys Space
wait_for '\[F3\] Recall'

type_line 'edit big.txt'
wait_for 'Editing big.txt'
keys z
keys M-s
wait_status 'Not saved: Disk is full; the file is unchanged.'
keys M-x
wait_for 'Save text'
keys n
wait_for '\[F3\] Recall'
cmp -s "$dir/big.txt" "$dir/big.orig" || fail "the file changed"
ls -a "$dir" | grep -q qvsave && fail "a temporary file was left"
type_line 'x = 5'
wait_for '5.000'

type_line 'diary pipe'
wait_for 'already exists. What to do?'
keys a
wait_for 'CRITICAL ERROR!'
screen | grep -q 'Drive not ready' || fail "not the not-ready box"
keys a
wait_for 'Trouble opening file. (Illegal path name?) No diary Opened.'
type_line 'y = 6'
wait_for '6.000'
[ -p "$dir/pipe" ] || fail "the pipe was replaced"
type_line 'quit'
wait_for 'EXITED:0'
