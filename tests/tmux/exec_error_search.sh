#!/usr/bin/env bash
# The execution-error report on a terminal: an error three user functions
# deep offers the search, and a yes lists the places innermost first, found
# by recompiling each function up to its failing instruction.
# Run as: bash exec_error_search.sh QORVELD
set -u
prog=$(realpath "$1")
golden=$(cd "$(dirname "$0")/../golden" && pwd)
. "$(dirname "$0")/../tmux_session.sh"
start_session "$golden" "$prog" --plain

type_line 'r = exouter(3)'
wait_for 'Find execution error (clears user functions)'
type_line 'y'
wait_for 'exouter.m at line'
screen | grep -q '\[22\] : Division by zero' || fail "no error message"
screen | grep -q 'Execution error occurred  in: exinner.m at line 2 column 10\.' || fail "innermost place wrong"
screen | grep -q 'Called from .m function file: exmiddle.m at line 3 column 16\.' || fail "middle place wrong"
screen | grep -q 'Called from .m function file: exouter.m at line 2 column 15\.' || fail "outer place wrong"
# The search cleared the functions: the same statement compiles them again
# and fails the same way; answering no lists no places.
type_line 'r = exouter(3)'
for _ in $(seq 50); do [ "$(screen | grep -c 'Find execution error')" -ge 2 ] && break; sleep 0.1; done
type_line 'n'
[ "$(screen | grep -c 'Execution error occurred')" -eq 1 ] || fail "a no still listed places"
# Ctrl-C during a loop inside a function is a user break: reported, with
# no offer to search.
type_line 'exspin'
sleep 0.5
tmux -L "$sock" send-keys -t "$session" C-c
wait_for '\[48\] : User break in interpreter'
[ "$(screen | grep -c 'Find execution error')" -eq 2 ] || fail "a user break offered the search"
type_line 'quit'
wait_for 'EXITED:'
exit 0
