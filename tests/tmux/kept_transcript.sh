#!/usr/bin/env bash
# The transcript kept between sessions: a session's statement and result
# show above the next session's first prompt (behind the welcome window),
# F3 recalls the displayed matrix from there and Enter gives it again;
# the file is owner-only, whole lines, within its cap; a session killed
# with SIGKILL leaves it as it was, a hang-up saves; line mode and a diary
# of the new session hold nothing of it; --fresh starts without it; a file
# that is not the program's is ignored with a note and replaced at the end.
# Run as: bash kept_transcript.sh QORVELD
set -u
prog=$(realpath "$1")
. "$(dirname "$0")/../tmux_session.sh"
dir=$(temp_dir)
home=$(temp_dir)
state="$home/state"
kept="$state/qorveld/transcript"

# A session of the full-screen program with HOME and XDG_STATE_HOME of the
# test; waits for the welcome window.
start() {
  tmux -L "$sock" kill-session -t "$session" 2>/dev/null
  start_session "$dir" env HOME="$home" XDG_STATE_HOME="$state" "$prog" "$@"
  wait_for 'WELCOME TO QORVELD'
}
enter_prompt() {
  keys Space
  wait_for '\[F3\] Recall'
}
quit() {
  type_line 'quit'
  wait_for 'EXITED:0'
}
program_pid() {
  local shell
  shell=$(pane '#{pane_pid}')
  pgrep -P "$shell" | head -1
}
# Whole lines: the file ends with a line feed and every line starts with a
# line-kind byte or a continuation (never a stray carriage return).
check_file() {
  [ -f "$kept" ] || fail "$1: no kept file"
  [ "$(stat -c %a "$kept")" = 600 ] || fail "$1: the kept file's mode is $(stat -c %a "$kept")"
  [ "$(stat -c %a "$state/qorveld")" = 700 ] || fail "$1: the directory's mode is $(stat -c %a "$state/qorveld")"
  [ "$(stat -c %s "$kept")" -le 32768 ] || fail "$1: the kept file is longer than 32 KB"
  [ "$(tail -c 1 "$kept" | od -An -tx1 | tr -d ' ')" = 0a ] || fail "$1: the last line is cut"
  [ -z "$(LC_ALL=C tr -d '\001-\007\n\r\040-\176' < "$kept" | head -c 1)" ] ||
    fail "$1: the kept file holds bytes the transcript does not"
  ls "$state/qorveld" | grep -v '^transcript$' && fail "$1: a temporary file was left"
  return 0
}

# Session 1 keeps its statement and result.
start
enter_prompt
type_line 'x = [1 2; 3 4]'
wait_for '3.000    4.000'
quit
check_file "after QUIT"
grep -aq 'x = \[1 2; 3 4\]' "$kept" || fail "the statement is not kept"

# Session 2 shows them behind the welcome window, above the banner.
start
screen | grep -q '#> x = \[1 2; 3 4\]' || fail "the kept statement is not behind the welcome window"
enter_prompt
wait_for '-- transcript of the last session --'
banner=$(screen | grep -n 'transcript of the last session' | cut -d: -f1)
stmt=$(screen | grep -n '#> x = \[1 2; 3 4\]' | head -1 | cut -d: -f1)
[ "$stmt" -lt "$banner" ] || fail "the kept statement is not above the banner"
# Up to the kept "x =" line: the hint offers the matrix; F3 recalls it.
for _ in $(seq 8); do keys Up; done
wait_status 'edits matrix x ='
keys F3
wait_status 'Edit this statement'
keys Enter
wait_for '#> x ='
[ "$(screen | grep -c '3.000    4.000')" = 3 ] || fail "Enter on the recalled matrix did not give it again"
quit
check_file "after the second session"
[ "$(grep -ac 'transcript of the last session' "$kept")" = 1 ] || fail "the banner is not kept once"

# A session killed with SIGKILL leaves the kept file as it was.
cp "$kept" "$dir/before"
start
enter_prompt
type_line 'y = 5'
wait_for 'y ='
kill -KILL "$(program_pid)"
wait_for 'EXITED:137'
cmp -s "$kept" "$dir/before" || fail "SIGKILL changed the kept file"

# A hang-up ends the session as QUIT does, keeps it, then the program ends
# of the signal.
start
enter_prompt
type_line 'z = 7'
wait_for 'z ='
kill -HUP "$(program_pid)"
wait_for 'EXITED:129'
expect_terminal_restored "after SIGHUP"
check_file "after SIGHUP"
grep -aq 'z = 7' "$kept" || fail "the hang-up did not keep the session"

# Line mode neither shows nor keeps it.
cp "$kept" "$dir/before"
out=$(printf 'w = 1\n' | env HOME="$home" XDG_STATE_HOME="$state" "$prog")
echo "$out" | grep -q -e 'z = 7' -e 'last session' && fail "line mode shows the kept text"
cmp -s "$kept" "$dir/before" || fail "line mode changed the kept file"

# A diary opened in the new session holds nothing of it.
start
enter_prompt
type_line 'diary d.txt'
wait_for 'DIARY OFF'
type_line 'a = 3'
type_line 'diary off'
wait_for 'closed at'
quit
grep -q 'a = 3' "$dir/d.txt" || fail "the diary lacks the new session"
grep -q -e 'z = 7' -e 'x = \[1 2' -e 'last session' "$dir/d.txt" && fail "the diary holds kept text"

# --fresh: an empty transcript.
start --fresh
enter_prompt
screen | grep -q -e 'x = \[1 2' -e 'a = 3' -e 'last session' && fail "--fresh shows the kept text"
quit

# A file that is not a transcript: a note, an empty transcript, and the
# program's own file at the end.
head -c 3000 /dev/urandom > "$kept"
start
wait_status 'not a transcript'
enter_prompt
screen | grep -q 'last session' && fail "a foreign file was loaded"
quit
check_file "after a foreign file"
exit 0
