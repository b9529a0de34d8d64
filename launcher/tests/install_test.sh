#!/usr/bin/env bash
# `make install` into a fresh PREFIX (with a blank in it, as home folders may have): the launcher, a
# valid desktop entry that starts it, the icon at every size; `make uninstall` takes exactly those away.
# Usage: install_test.sh <source root> <build dir holding karrowen>
set -euo pipefail
root=$1 build=$2
tmp=$(mktemp -d /tmp/karrowen-install.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/my home/.local"
fail=0
check() { if eval "$1"; then echo "ok: $2"; else echo "FAILED: $2"; fail=1; fi; }

# Someone else's entry, which uninstall must leave alone.
mkdir -p "$prefix/share/applications"
echo '[Desktop Entry]' >"$prefix/share/applications/other.desktop"

# -o build: the launcher under test is already built; only the copying is tested here.
make -s -C "$root" -o build install BUILD="$build" PREFIX="$prefix" >/dev/null

want=$(printf '%s\n' bin/karrowen share/applications/karrowen.desktop share/applications/other.desktop \
  share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256}/apps/karrowen.png | sort)
got=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
check '[ "$got" = "$want" ]' "installed files: $(echo $got)"
check 'cmp -s "$build/karrowen" "$prefix/bin/karrowen" && [ -x "$prefix/bin/karrowen" ]' "the launcher, executable"
for s in 16 24 32 48 64 128 256; do
  check 'cmp -s "$root/launcher/resources/icon-$s.png" "$prefix/share/icons/hicolor/${s}x$s/apps/karrowen.png"' "icon $s"
done

entry="$prefix/share/applications/karrowen.desktop"
check 'desktop-file-validate "$entry"' "desktop-file-validate accepts the entry"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
check '[ "$exec_line" = "\"$prefix/bin/karrowen\"" ]' "Exec quotes the installed launcher: $exec_line"
check 'grep -qx "Icon=karrowen" "$entry" && grep -q "^Categories=.*Game;" "$entry"' "themed icon, in the Games menu"

make -s -C "$root" uninstall PREFIX="$prefix" >/dev/null
left=$(cd "$prefix" && find . -mindepth 1 | sed 's|^\./||' | sort | tr '\n' ' ')
check '[ "$left" = "share share/applications share/applications/other.desktop " ]' "uninstall leaves only what was there: $left"
rm "$prefix/share/applications/other.desktop"
make -s -C "$root" -o build install BUILD="$build" PREFIX="$prefix" >/dev/null
make -s -C "$root" uninstall PREFIX="$prefix" >/dev/null
check '[ -z "$(ls -A "$prefix")" ]' "install then uninstall into an empty PREFIX leaves it empty"
exit $fail
