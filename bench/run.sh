#!/usr/bin/env bash
# `make bench`: every benchmark, one after the other (they share the launcher's fixed port).
set -euo pipefail
cd "$(dirname "$0")"
bash launcher.sh
bash copies.sh
node offline.js
node network.js
bash soak.sh
for b in boot nightstart page world update units hitch; do
  [ -f "$b.js" ] && node "$b.js"
done
