#!/usr/bin/env bash
# The launcher against nginx on the same bytes: throughput and latency with keep-alive for "/" and a
# cached relay resource, resident memory idle and after load, start-to-port time, executable sizes.
# Holds the port lock while build/karrowen runs, like every test that starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=$PWD/build/karrowen
EXE=$PWD/build/win/Karrowen.exe
NGINX_PORT=47900
DUR=${BENCH_SECONDS:-5}
CONNS=${BENCH_CONNECTIONS:-16}

work=$(mktemp -d /tmp/karrowen-bench.XXXXXX)
chmod 755 "$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -f "$work/nginx.pid" ] && kill "$(cat "$work/nginx.pid")" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

exec 9>/tmp/karrowen-port.lock
flock 9

. bench/seed.sh

rss() { awk '/VmRSS/ {printf "%.1f MB", $2/1024}' "/proc/$1/status"; }

# Start to port answering, best and median of five starts.
startup=$(python3 - "$BIN" "$work" <<'PY'
import os, socket, subprocess, sys, time
binary, work = sys.argv[1], sys.argv[2]
env = dict(os.environ, XDG_CACHE_HOME=work + "/cache", BROWSER=work + "/browser")
times = []
for _ in range(5):
    t0 = time.perf_counter()
    p = subprocess.Popen([binary], env=env)
    while True:
        s = socket.socket()
        try:
            s.connect(("127.0.0.1", 47813)); break
        except OSError:
            time.sleep(0.0005)
        finally:
            s.close()
    times.append((time.perf_counter() - t0) * 1000)
    p.kill(); p.wait()
times.sort()
print("%.1f ms (best %.1f ms)" % (times[2], times[0]))
PY
)

XDG_CACHE_HOME=$work/cache BROWSER=$work/browser "$BIN" &
pids+=($!)
lpid=$!
for _ in $(seq 200); do curl -s -o /dev/null http://127.0.0.1:47813/hb && break; sleep 0.01; done
sleep 0.5
idle=$(rss "$lpid")

# nginx on the same bytes: the prepared page as it leaves the launcher, and the cached resource.
mkdir -p "$work/www$(dirname "$CDN_PATH")"
curl -s http://127.0.0.1:47813/ -o "$work/www/index.html"
cp "$RESOURCE" "$work/www$CDN_PATH"
chmod -R a+rX "$work/www"
cat >"$work/nginx.conf" <<CONF
worker_processes auto;
pid $work/nginx.pid;
error_log $work/nginx.err;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  keepalive_requests 1000000;
  server { listen 127.0.0.1:$NGINX_PORT; root $work/www; }
}
CONF
nginx -c "$work/nginx.conf" -p "$work"

# Requests/s, mean and 99th-percentile latency from one wrk run.
load() {
  wrk -t2 -c"$CONNS" -d"${DUR}s" --latency "$1" |
    awk '/Requests\/sec/ {r=$2} $1 == "Latency" && $2 != "Distribution" {m=$2} /^ +99%/ {p=$2} END {printf "%8.0f  %9s  %9s", r, m, p}'
}

rows=()
for target in / "$CDN_PATH"; do
  name=$([ "$target" = / ] && echo '"/" (page)' || echo 'cached three.min.js')
  rows+=("$(printf '%-22s %-9s %s' "$name" launcher "$(load "http://127.0.0.1:47813$target")")")
  rows+=("$(printf '%-22s %-9s %s' "$name" nginx "$(load "http://127.0.0.1:$NGINX_PORT$target")")")
done
loaded=$(rss "$lpid")

size() { [ -f "$1" ] && awk -v b="$(stat -c %s "$1")" 'BEGIN {printf "%.2f MB (%d bytes)", b/1048576, b}' || echo "not built"; }

echo
echo "Launcher benchmark ($(nproc) cores, wrk -t2 -c$CONNS -d${DUR}s, keep-alive)"
printf '%-22s %-9s %8s  %9s  %9s\n' resource server 'req/s' 'lat mean' 'lat p99'
printf '%s\n' "${rows[@]}"
echo
printf '%-34s %s\n' "resident memory, idle" "$idle"
printf '%-34s %s\n' "resident memory, after the load" "$loaded"
printf '%-34s %s\n' "start to port answering (median)" "$startup"
printf '%-34s %s\n' "build/karrowen" "$(size "$PWD/build/karrowen")"
printf '%-34s %s\n' "build/win/Karrowen.exe" "$(size "$EXE")"
