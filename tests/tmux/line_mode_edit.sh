#!/usr/bin/env bash
# EDIT in line mode on a terminal runs the user's $VISUAL on the file (the
# name passed as an argument, so blanks and quotes in it stay literal), and
# the edited script then runs. Run as: bash line_mode_edit.sh QORVELD
set -u
prog=$(realpath "$1")
. "$(dirname "$0")/../tmux_session.sh"
dir=$(temp_dir)
# The "editor": writes a statement into the file it is given.
cat > "$dir/fake-editor" <<'SH'
#!/bin/sh
printf 'z = 6*7\n' > "$1"
SH
chmod +x "$dir/fake-editor"
printf '' > "$dir/calc.m"
tmux -L "$sock" new-session -d -s "$session" -x 100 -y 30 \
  "cd '$dir' && VISUAL='$dir/fake-editor' '$prog' --plain; echo EXITED:\$?; sleep 5"
type_line 'edit calc'
type_line 'calc'
wait_for '42.000'
[ "$(cat "$dir/calc.m")" = 'z = 6*7' ] || fail "calc.m holds: $(cat "$dir/calc.m")"
type_line 'quit'
wait_for 'EXITED:0'
exit 0
