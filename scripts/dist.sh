#!/usr/bin/env bash
# `make dist`: writes to dist/ the Windows setup program and portable zip (CPack on build/win), the Debian package
# (CPack on build) and SHA256SUMS over them. Karrowen.exe, the uninstaller and the setup are signed when
# KARROWEN_SIGN_CERT and KARROWEN_SIGN_KEY name PEM files (scripts/sign.sh), else built unsigned, as it says.
# Usage: dist.sh [--out DIR] [--windows]     --windows: the setup and the zip only. Both builds must exist.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/dist forms=all
while [ $# -gt 0 ]; do
  case $1 in
    --out) out=$(realpath -m "$2"); shift 2 ;;
    --windows) forms=windows; shift ;;
    *) echo "usage: dist.sh [--out DIR] [--windows]" >&2; exit 2 ;;
  esac
done
for b in build build/win; do
  [ -f "$root/$b/CPackConfig.cmake" ] || { echo "dist.sh: $b is not configured (make build win)" >&2; exit 1; }
done
work=$(mktemp -d "$root/build/dist.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
rm -f "$out"/Karrowen-*-setup.exe "$out"/Karrowen-*-win64.zip "$out"/karrowen_*_amd64.deb "$out"/SHA256SUMS

# Windows: the exe is signed once, in the folder CPack packs; the setup's template signs the uninstaller and
# the setup itself (packaging/NSIS.template.in).
mkdir "$work/stage"
cp "$root/build/win/release-files/"* "$work/stage/"
bash "$root/scripts/sign.sh" "$root/build/win/Karrowen.exe" "$work/stage/Karrowen.exe"
(cd "$root/build/win" && cpack -G "NSIS;ZIP" -D "CPACK_INSTALLED_DIRECTORIES=$work/stage;." -B "$work/win" >/dev/null)
cp "$work/win/"Karrowen-*-setup.exe "$work/win/"Karrowen-*-win64.zip "$out/"

if [ "$forms" = all ]; then
  (cd "$root/build" && cpack -G DEB -B "$work/deb" >/dev/null)
  cp "$work/deb/"karrowen_*_amd64.deb "$out/"
fi

(cd "$out" && sha256sum -- Karrowen-*-setup.exe Karrowen-*-win64.zip $(ls karrowen_*_amd64.deb 2>/dev/null) >SHA256SUMS)
if [ -n "${KARROWEN_SIGN_CERT:-}" ]; then
  echo "dist: signed Karrowen.exe, the uninstaller and the setup"
else
  echo "dist: UNSIGNED (set KARROWEN_SIGN_CERT and KARROWEN_SIGN_KEY to PEM files to sign)"
fi
(cd "$out" && ls -l -- $(cut -d' ' -f3 SHA256SUMS) SHA256SUMS)
