#!/usr/bin/env bash
# On a real terminal the program takes statements typed at the keyboard and
# answers them; QUIT ends it. Run as: bash line_mode_on_terminal.sh QORVELD
set -u
prog=$1
. "$(dirname "$0")/../tmux_session.sh"
start_session "$PWD" "$(realpath "$prog")" --plain
type_line 'A = [1 2; 3 4];'
type_line 'B = A*2' 
wait_for '8.000'
type_line 'quit' 
wait_for 'EXITED:0'
screen | grep -q 'B =' || { echo "no display of B"; screen; exit 1; }
exit 0
