#!/usr/bin/env bash
# The F10 menus in a real terminal, under TERM=xterm-256color and
# TERM=screen: the main menu shows its thirteen items, Esc closes it and
# leaves the screen exactly as before, the format and information menus
# submit their commands, and "Quit to DOS" asks first: no keeps the program
# running, yes ends it with the terminal restored.
# Run as: bash console_menus.sh QORVELD
set -u
prog=$(realpath "$1")
. "$(dirname "$0")/../tmux_session.sh"
dir=$(temp_dir)

for term in xterm-256color screen; do
  tmux -L "$sock" kill-session -t "$session" 2>/dev/null
  tmux -L "$sock" new-session -d -s "$session" -x 100 -y 30 \
    "cd '$dir' && TERM=$term '$prog' --fresh; echo EXITED:\$?; stty -a | tr ' ' '\n' | grep -x -e echo -e icanon | tr '\n' ' '; echo; sleep 5"
  wait_for 'WELCOME TO QORVELD'
  keys Space
  wait_for '\[F3\] Recall'
  type_line 'a = 1'
  wait_status 'Line *7 *Col *5'
  before=$(screen)
  keys F10
  wait_for '\[Esc\] to cancel'
  for item in '\[H\]elp' '\[L\]ist' '\[D\]iary' 'sa\[V\]e transcript' '\[S\]hell escape to DOS' \
              '\[E\]xecute' '\[F\]ormat for numbers' '\[I\]nformation' '\[C\]hange defaults' \
              'clea\[R\] screen' 'edi\[T\]' '\[Q\]uit to DOS' '\[Esc\] to cancel'; do
    screen | grep -q "║$item *║" || fail "$term: main menu item missing: $item"
  done
  row 4 | grep -q '^ a =╔═' || fail "$term: the menu frame is not at row 4, column 4"
  keys Escape
  for _ in $(seq 50); do [ "$(screen)" = "$before" ] && break; sleep 0.1; done
  [ "$(screen)" = "$before" ] || fail "$term: Esc did not restore the screen"

  keys F10
  wait_for '\[F\]ormat for numbers'
  keys F
  wait_for 'Select a format'
  keys 2
  wait_for 'Width =   22  Digits =   15'
  screen | grep -q '#> FORMAT long' || fail "$term: the command was not submitted as typed"

  keys F10
  wait_for '\[I\]nformation'
  keys I
  wait_for 've\[R\]sion'
  keys V
  wait_for 'Variables are:'
  screen | grep -q 'a(1,1)' || fail "$term: WHO listing without a"

  keys F10
  wait_for '\[Q\]uit to DOS'
  keys Q
  wait_for 'Exit to DOS?  (Y/N)'
  keys n
  for _ in $(seq 30); do screen | grep -q 'Exit to DOS' || break; sleep 0.1; done
  screen | grep -q 'Exit to DOS' && fail "$term: the question stayed open"
  type_line 'b = 2'
  wait_for '2.000'
  keys F10
  wait_for '\[Q\]uit to DOS'
  keys q
  wait_for 'Exit to DOS?  (Y/N)'
  keys y
  wait_for 'EXITED:0'
  screen | grep -q -e 'echo icanon' -e 'icanon echo' || fail "$term: terminal left raw after QUIT"
  screen | grep -q 'Recall' && fail "$term: screen not cleared at the end"
  [ "$(tmux -L "$sock" display -p -t "$session" '#{cursor_flag}')" = 1 ] ||
    fail "$term: cursor left hidden after QUIT"
done
exit 0
