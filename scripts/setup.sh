#!/usr/bin/env bash
# Installs what building, running and testing need. Idempotent and quick when all is there.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PKGS=(
  cmake g++ make pkg-config clang-format clang libclang-rt-14-dev
  libboost-dev libcurl4-openssl-dev libssl-dev libgtest-dev
  mingw-w64 wine64 python3 curl iproute2
  nodejs npm chromium
  nginx-light wrk imagemagick sox desktop-file-utils
  # make dist and its tests: the setup program, signing, the Debian package and its checks
  nsis lintian osslsigncode appstream dpkg-dev man-db openssl
)

missing=()
for p in "${APT_PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# nodejs may come from elsewhere than Debian; a working node and npm are enough.
if command -v node >/dev/null && command -v npm >/dev/null; then
  missing=("${missing[@]/nodejs/}"); missing=("${missing[@]/npm/}")
fi
missing=($(printf '%s\n' "${missing[@]}" | grep -v '^$' || true))
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  # Another install may hold the package lock (a second checkout building at once): wait for it.
  APT=(apt-get -o DPkg::Lock::Timeout=900)
  $SUDO "${APT[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO "${APT[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm ci only when the lock changed since the last install.
if [ ! -f node_modules/.karrowen-lock ] || ! cmp -s package-lock.json node_modules/.karrowen-lock; then
  npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json node_modules/.karrowen-lock
fi

# The page's type check (jsconfig.json) reads the browser's declarations as scripts/page-dom.js writes them.
node scripts/page-dom.js
