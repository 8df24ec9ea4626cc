#!/usr/bin/env bash
# A save killed with SIGKILL at a random moment leaves the file old or new,
# never a part, and nothing readable by others: 200 runs of qv_save_loop
# (which saves a 0600 file of about 50 KB over and over through the
# program's whole-file write), each killed after 0 to 24 ms.
# Run as: bash save_kill.sh QV_SAVE_LOOP
set -u
loop=$(realpath "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
target="$dir/text.txt"
# The two texts qv_save_loop alternates, to compare with; the file starts
# as the first, owner-only.
python3 - "$dir" <<'PY' || { echo "cannot make the reference texts"; exit 1; }
import sys
d = sys.argv[1]
open(d + "/a.ref", "w").write("".join(chr(97 + i % 26) for i in range(50000)))
open(d + "/b.ref", "w").write("".join(chr(65 + i % 26) for i in range(51200)))
PY
cp "$dir/a.ref" "$target"
chmod 600 "$target" "$dir"/*.ref
changes=0
last=$(md5sum < "$target")
for round in $(seq 200); do
  "$loop" "$target" & pid=$!
  sleep "$(printf '0.%03d' $((RANDOM % 25)))"
  kill -9 $pid
  wait $pid 2>/dev/null
  if ! cmp -s "$target" "$dir/a.ref" && ! cmp -s "$target" "$dir/b.ref"; then
    echo "round $round: the file is neither text ($(stat -c %s "$target") bytes)"
    exit 1
  fi
  now=$(md5sum < "$target")
  [ "$now" != "$last" ] && changes=$((changes + 1))
  last=$now
  exposed=$(find "$dir" -type f -perm /077)
  if [ -n "$exposed" ]; then
    echo "round $round: readable by others:"; ls -l $exposed
    exit 1
  fi
done
left=$(find "$dir" -name '*.qvsave' | wc -l)
echo "200 kills: the file changed in $changes rounds; $left owner-only temporary files left by kills"
[ "$changes" -gt 0 ] || { echo "no save completed: the test proved nothing"; exit 1; }
