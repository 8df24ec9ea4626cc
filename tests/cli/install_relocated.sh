#!/usr/bin/env bash
# An install tree finds its data files beside its executable, also after
# it was moved: HELP lists the moved QORVELD.HLP and an error explanation
# comes from the moved QORVELD.ERR (each marked, so that neither the
# configured prefix nor the source tree's data/ can stand in for it).
# Run as: bash install_relocated.sh BUILD_DIR
set -u
build=$(realpath "$1")
dir=$(mktemp -d /tmp/qvinst.XXXXXX)
trap 'rm -rf "$dir"' EXIT
cmake --install "$build" --prefix "$dir/p" >/dev/null || { echo "install failed"; exit 1; }
for f in bin/qorveld share/qorveld/QORVELD.HLP share/qorveld/QORVELD.ERR share/man/man1/qorveld.1; do
  [ -f "$dir/p/$f" ] || { echo "not installed: $f"; exit 1; }
done
mv "$dir/p" "$dir/moved"
data=$dir/moved/share/qorveld
{ echo 'MOVEDHELPMARK'; cat "$data/QORVELD.HLP"; } > "$data/h" && mv "$data/h" "$data/QORVELD.HLP"
{ cat "$data/QORVELD.ERR"; echo 'MOVEDERRMARK explanation'; } > "$data/e" && mv "$data/e" "$data/QORVELD.ERR"
mkdir "$dir/work"
cd "$dir/work" || exit 1
out=$(printf 'help\ntype qorveld.err MOVEDERRMARK\n' | "$dir/moved/bin/qorveld" 2>&1)
status=$?
[ "$status" = 0 ] || { echo "status $status"; echo "$out" | head -20; exit 1; }
echo "$out" | grep -qx 'MOVEDHELPMARK' || { echo "HELP did not list the moved help file:"; echo "$out" | head; exit 1; }
echo "$out" | grep -qx 'MOVEDERRMARK explanation' || { echo "the moved explanation file was not found:"; echo "$out" | tail; exit 1; }
exit 0
