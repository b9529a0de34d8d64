#!/usr/bin/env bash
# Authenticode-signs a Windows executable (SHA-256, Debian's osslsigncode) when KARROWEN_SIGN_CERT and
# KARROWEN_SIGN_KEY name PEM files; KARROWEN_SIGN_TIMESTAMP may name a time-stamping server. Without the two it
# leaves the file unsigned and says so. Signing is the last step that writes the file: nothing may touch it after.
# Usage: sign.sh IN [OUT]     OUT: where the result goes (IN is copied unsigned there); without OUT, in place.
set -euo pipefail
in=$1 out=${2:-$1}
cert=${KARROWEN_SIGN_CERT:-} key=${KARROWEN_SIGN_KEY:-}
if [ -z "$cert" ] && [ -z "$key" ]; then
  [ "$in" = "$out" ] || cp "$in" "$out"
  echo "unsigned: $(basename "$out") (KARROWEN_SIGN_CERT and KARROWEN_SIGN_KEY are not set)"
  exit 0
fi
for f in "$cert" "$key"; do
  if [ ! -f "$f" ]; then
    echo "sign.sh: KARROWEN_SIGN_CERT and KARROWEN_SIGN_KEY must both name PEM files (missing: '$f')" >&2
    exit 1
  fi
done
ts=()
[ -n "${KARROWEN_SIGN_TIMESTAMP:-}" ] && ts=(-ts "$KARROWEN_SIGN_TIMESTAMP")
tmp="$out.signing"
osslsigncode sign -certs "$cert" -key "$key" -h sha256 -n Karrowen "${ts[@]}" -in "$in" -out "$tmp" >/dev/null
mv -f "$tmp" "$out"
echo "signed: $(basename "$out")"
