#!/usr/bin/env bash
# The launcher under a long load: wrk on "/" and on a cached relay file at once, beside 1,000 idle
# connections that a local program keeps open (reopening any the server closes at its idle deadline),
# and a heartbeat every 4 s as the page sends it. Prints requests/s of the first and the last segment,
# the errors of all segments (must be 0) and the resident size after the first and the last segment
# (must not grow by more than 1 MB). Holds the port lock while the launcher runs.
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${KARROWEN_BIN:-$PWD/build/karrowen}
TOTAL=${SOAK_SECONDS:-600}
SEGMENT=${SOAK_SEGMENT:-60}
IDLE=${SOAK_IDLE:-1000}
CONNS=${SOAK_CONNECTIONS:-8}
LOCK=${KARROWEN_PORT_LOCK:-/tmp/karrowen-port.lock}

work=$(mktemp -d /tmp/karrowen-soak.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

exec 9>"$LOCK"
flock 9

. bench/seed.sh

XDG_CACHE_HOME=$work/cache BROWSER=$work/browser "$BIN" &
lpid=$!
pids+=($lpid)
for _ in $(seq 200); do curl -s -o /dev/null http://127.0.0.1:47813/hb && break; sleep 0.01; done
(while sleep 4; do curl -s -o /dev/null http://127.0.0.1:47813/hb || true; done) &
pids+=($!)

# The idle connections, kept at their number; prints how many it had to reopen when stopped.
python3 - "$IDLE" >"$work/idle.out" <<'PY' &
import selectors, signal, socket, sys
want, reopened = int(sys.argv[1]), 0
sel = selectors.DefaultSelector()
def open_one():
    s = socket.create_connection(("127.0.0.1", 47813))
    sel.register(s, selectors.EVENT_READ)
for _ in range(want):
    open_one()
signal.signal(signal.SIGTERM, lambda *_: (print(reopened), sys.exit(0)))
while True:
    for key, _ in sel.select():
        if not key.fileobj.recv(1):
            sel.unregister(key.fileobj); key.fileobj.close(); open_one(); reopened += 1
PY
idler=$!
pids+=($idler)
sleep 1

rss() { awk '/VmRSS/ {print $2}' "/proc/$lpid/status"; }
# One wrk run: requests/s and errors (socket errors and non-2xx replies).
load() {
  wrk -t1 -c"$CONNS" -d"${SEGMENT}s" "$1" | awk '
    /Requests\/sec/ {r=$2}
    /Socket errors/ {gsub(",", ""); e += $4 + $6 + $8 + $10}
    /Non-2xx/ {e += $NF}
    END {printf "%.0f %d\n", r, e}'
}

rss0=$(rss)
segments=$(( (TOTAL + SEGMENT - 1) / SEGMENT ))
errors=0
for i in $(seq "$segments"); do
  load "http://127.0.0.1:47813/" >"$work/page" &
  w1=$!
  load "http://127.0.0.1:47813$CDN_PATH" >"$work/cdn"
  wait "$w1"
  read -r page pe <"$work/page"
  read -r cdn ce <"$work/cdn"
  errors=$((errors + pe + ce))
  kill -0 "$lpid" 2>/dev/null || { echo "the launcher ended during the soak"; exit 1; }
  if [ "$i" = 1 ]; then first="$page $cdn"; rss1=$(rss); fi
  last="$page $cdn"
done
rss2=$(rss)
open=$(ls "/proc/$lpid/fd" | wc -l)
kill "$idler"; wait "$idler" 2>/dev/null || true
reopened=$(cat "$work/idle.out")

read -r p1 c1 <<<"$first"
read -r p2 c2 <<<"$last"
echo
echo "Launcher soak ($(nproc) cores, ${TOTAL}s in ${SEGMENT}s segments, wrk -t1 -c$CONNS on each of two targets, $IDLE idle connections)"
printf '%-34s %10s %10s\n' "" "first" "last"
printf '%-34s %10s %10s\n' '"/" (page) req/s' "$p1" "$p2"
printf '%-34s %10s %10s\n' "cached three.min.js req/s" "$c1" "$c2"
printf '%-34s %10s %10s\n' "resident size (kB)" "$rss1" "$rss2"
printf '%-34s %s kB\n' "resident size before the load" "$rss0"
printf '%-34s %d\n' "errors (socket and non-2xx)" "$errors"
printf '%-34s %s\n' "idle connections reopened" "$reopened"
printf '%-34s %s\n' "descriptors open at the end" "$open"
growth=$((rss2 - rss1))
[ "$errors" -eq 0 ] || { echo "FAIL: $errors errors"; exit 1; }
[ "$growth" -le 1024 ] || { echo "FAIL: resident size grew by $growth kB"; exit 1; }
echo "ok: no errors, resident size grew by $growth kB"
