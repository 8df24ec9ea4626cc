# Sourced by the terminal tests in tests/tmux/: a private tmux server with
# one 100x30 session and the helpers the tests drive it with.
#   start_session DIR COMMAND [ARG...]   runs the command in DIR; when it
#                                        ends the pane shows EXITED:<status>
#   screen, row N (0..24), keys ..., type_line TEXT, wait_for PATTERN,
#   wait_status PATTERN (on the status line, row 24), fail MESSAGE,
#   pane FORMAT (a tmux format of the pane), expect_terminal_restored WHAT
command -v tmux >/dev/null || { echo "tmux missing"; exit 1; }
sock=qv$$
session=qv
temp_dirs=()
# The programs still running get a hang-up from kill-server and keep their
# transcripts on the way out: a moment for that before the removal.
trap 'tmux -L "$sock" kill-server 2>/dev/null; sleep 0.2; rm -rf "${temp_dirs[@]}"' EXIT

# A fresh empty directory, removed when the test ends.
temp_dir() {
  local d
  d=$(mktemp -d)
  temp_dirs+=("$d")
  echo "$d"
}

# The full-screen program keeps its transcript under the state directory:
# a test's sessions keep theirs in a directory of the test's own (shared by
# its sessions, so one that needs a fresh transcript says --fresh), never
# in the state directory of whoever runs them.
# The screens are compared as UTF-8 text (the frames' line characters): a
# run started without a UTF-8 locale (cron, env -i) gets one.
case "${LC_ALL:-${LC_CTYPE:-${LANG:-}}}" in
  *UTF-8* | *utf8* | *UTF8* | *utf-8*) ;;
  *) export LC_ALL=C.UTF-8 ;;
esac

XDG_STATE_HOME=$(mktemp -d)
temp_dirs+=("$XDG_STATE_HOME")
export XDG_STATE_HOME

start_session() {
  local dir=$1 cmd="" a
  shift
  for a in "$@"; do cmd+=" '$a'"; done
  tmux -L "$sock" new-session -d -s "$session" -x 100 -y 30 \
    "cd '$dir' &&$cmd; echo EXITED:\$?; sleep 5"
}

screen() { tmux -L "$sock" capture-pane -p -t "$session"; }
row() { screen | sed -n "$(($1 + 1))p"; }
keys() { tmux -L "$sock" send-keys -t "$session" "$@"; }
type_line() {
  keys -l "$1"
  keys Enter
}
fail() { echo "$1"; screen; exit 1; }
wait_for() {
  for _ in $(seq 80); do screen | grep -q -- "$1" && return 0; sleep 0.1; done
  fail "timed out waiting for: $1"
}
wait_status() {
  for _ in $(seq 50); do row 24 | grep -q -- "$1" && return 0; sleep 0.1; done
  fail "status line is not: $1"
}

pane() { tmux -L "$sock" display -p -t "$session" "$1"; }
# The pane's terminal as a shell wants it: canonical input with echo (as
# stty reads it), the normal screen, the cursor shown.
expect_terminal_restored() {
  local modes
  modes=$(stty -a -F "$(pane '#{pane_tty}')" | tr ' ;' '\n\n')
  echo "$modes" | grep -qx icanon || fail "$1: icanon is off"
  echo "$modes" | grep -qx echo || fail "$1: echo is off"
  [ "$(pane '#{alternate_on}')" = 0 ] || fail "$1: the alternate screen is still on"
  [ "$(pane '#{cursor_flag}')" = 1 ] || fail "$1: the cursor is hidden"
}
# The opposite, while the program has the terminal: raw, on the alternate
# screen (so that a check afterwards means something).
expect_terminal_taken() {
  stty -a -F "$(pane '#{pane_tty}')" | tr ' ;' '\n\n' | grep -qx -- -icanon || fail "$1: icanon is on"
  [ "$(pane '#{alternate_on}')" = 1 ] || fail "$1: not on the alternate screen"
}
