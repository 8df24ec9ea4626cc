#!/usr/bin/env bash
# Line mode at a terminal and the programs it starts. EDIT hands the full
# path of the file to the editor, so that no name reads as an option, and
# runs an editor value with arguments as a shell command; a value of blanks
# only is unset. An editor killed by SIGKILL after turning echo off leaves
# the terminal as it was. TYPE on a terminal shows no control byte of the
# file. Run as: bash line_mode_children.sh QORVELD
set -u
prog=$(realpath "$1")
. "$(dirname "$0")/../tmux_session.sh"
dir=$(temp_dir)
# The "editor" records its arguments, one to a line.
cat > "$dir/record" <<'SH'
#!/bin/sh
for a in "$@"; do printf '%s\n' "$a"; done > "$(dirname "$0")/argv.txt"
SH
cat > "$dir/spoil" <<'SH'
#!/bin/sh
stty -echo -icanon
kill -9 $$
SH
chmod +x "$dir/record" "$dir/spoil"
printf 'X\033[2JY\tZ\001W\n' > "$dir/ctl.txt"

run() {  # ENVIRONMENT...: the program in line mode with these settings
  tmux -L "$sock" new-session -d -s "$session" -x 100 -y 30 \
    "cd '$dir' && env $* '$prog' --plain; echo EXITED:\$?; sleep 5"
  wait_for '#>'
}
finish() {
  type_line 'quit'
  wait_for 'EXITED:0'
  tmux -L "$sock" kill-session -t "$session"
}

# A name that vim would take as a command; an editor with an argument.
run "VISUAL='$dir/record --wait'"
type_line 'edit +!id>out'
wait_for 'Create'
type_line 'y'
wait_for '#>'
finish
printf -- '--wait\n%s\n' "$dir/+!id>out" | cmp -s - "$dir/argv.txt" || fail "editor argv: $(cat "$dir/argv.txt")"
[ -e "$dir/out" ] && fail "the name was run as a command"

# VISUAL of blanks only is unset: EDITOR is used; with neither, a report.
rm -f "$dir/argv.txt"
printf 'a = 1\n' > "$dir/f.m"
run "VISUAL='  ' EDITOR='$dir/record'"
type_line 'edit f'
wait_for '#>'
finish
[ "$(cat "$dir/argv.txt" 2>/dev/null)" = "$dir/f.m" ] || fail "blank VISUAL: argv $(cat "$dir/argv.txt" 2>/dev/null)"
run "-u EDITOR VISUAL=' '"
type_line 'edit f'
wait_for 'EDIT needs \$VISUAL or \$EDITOR in line mode.'
finish

# An editor killed after it spoiled the terminal's settings.
run "VISUAL='$dir/spoil'"
type_line 'edit f'
wait_for 'The editor did not end normally.'
modes=$(stty -a -F "$(pane '#{pane_tty}')" | tr ' ;' '\n\n')
echo "$modes" | grep -qx icanon || fail "icanon is off after the editor"
echo "$modes" | grep -qx echo || fail "echo is off after the editor"
type_line 'b = 2'
wait_for '2.000'
[ "$(screen | grep -c 'b = 2')" = 1 ] || fail "the statement after the editor does not show once"

# TYPE on the terminal: the clear-screen sequence and the control byte are
# blanks, the tab stays.
type_line 'type ctl.txt'
wait_for 'Y'
screen | grep -q '#> edit f' || fail "the file's bytes reached the terminal (it was cleared)"
screen | grep -q '^X \[2JY' || fail "TYPE on a terminal: $(screen | grep 2J)"
screen | grep -q 'Z W' || fail "TYPE on a terminal kept a control byte"
finish
exit 0
