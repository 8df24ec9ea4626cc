#!/usr/bin/env bash
# help_examples.sh QORVELD HELPFILE [--fill]
# Every example of the help file must give what it says. An example is a run
# of lines indented by four blanks whose first line is a statement ("#> "
# and the statement); the statements of each example are piped to the
# program in line mode in an empty directory, and its output, with the
# line-kind blank at the start of each line, trailing blanks and empty lines
# removed, must equal the example's lines. A function the help file shows
# (a run of lines indented by two blanks whose first line is a FUNCTION
# header) is made as the file the help file tells the user to make, the
# function's name and ".m", in every example's directory, so that the
# examples call it as the user would. With --fill the help file is
# rewritten with the outputs the program gives (to write new examples).
set -u
prog=$(realpath "$1") help=$2 fill=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Splits the help file (CR LF) into the text between examples and the
# examples: work/part.N holds text, work/ex.N the statements of example N.
tr -d '\r' < "$help" | awk -v dir="$work" '
  BEGIN { blocks = 0 }
  function flush() { if (n > 0) close(dir "/ex." blocks); n = 0 }
  /^    #> / {
    if (!inblock) { blocks++; inblock = 1; print blocks > (dir "/order") }
    sub(/^    #> /, "")
    print > (dir "/ex." blocks); n++
    next
  }
  inblock && /^    ./ { next }          # an output line of the example
  { if (inblock) { flush(); inblock = 0 } print > (dir "/part." blocks) }
  END { flush(); print blocks > (dir "/count") }
'
mkdir "$work/functions"
tr -d '\r' < "$help" | awk -v dir="$work/functions" '
  /^  function / {
    name = $0
    sub(/^.*= */, "", name)
    sub(/^  function */, "", name)
    sub(/\(.*$/, "", name)
    file = dir "/" name ".m"; infn = 1
  }
  infn && /^  [^ ]/ { line = $0; sub(/^  /, "", line); print line > file; next }
  infn { close(file); infn = 0 }
'
count=$(cat "$work/count")
status=0
: > "$work/new"
[ -f "$work/part.0" ] && cat "$work/part.0" >> "$work/new"
for ((i = 1; i <= count; i++)); do
  mkdir "$work/run.$i"
  cp "$work/functions/"* "$work/run.$i/" 2>/dev/null
  ( cd "$work/run.$i" && "$prog" < "$work/ex.$i" 2>/dev/null ) |
    sed -e 's/^ //' -e 's/ *$//' | grep -v '^$' | sed 's/^/    /' > "$work/out.$i"
  tr -d '\r' < "$help" | awk -v want="$i" '
    BEGIN { blocks = 0 }
    /^    #> / { if (!inblock) { blocks++; inblock = 1 } if (blocks == want) print; next }
    inblock && /^    ./ { if (blocks == want) print; next }
    { inblock = 0 }
  ' | sed 's/ *$//' > "$work/have.$i"
  if ! cmp -s "$work/have.$i" "$work/out.$i"; then
    if [ "$fill" != --fill ]; then
      echo "example $i ($(head -1 "$work/ex.$i")) gives another output:"
      diff "$work/have.$i" "$work/out.$i" | head -20
    fi
    status=1
  fi
  cat "$work/out.$i" >> "$work/new"
  [ -f "$work/part.$i" ] && cat "$work/part.$i" >> "$work/new"
done
if [ "$fill" = --fill ]; then
  sed 's/$/\r/' "$work/new" > "$help"
  exit 0
fi
[ "$count" -gt 0 ] || { echo "no examples found"; exit 1; }
exit $status
