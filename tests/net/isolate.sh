#!/usr/bin/env bash
# Runs a command in a network and mount namespace of its own: only the loopback, up, and a resolver
# file naming 127.0.0.1 (where the test runs tests/net/dns.py), or, with --no-route, a name server
# that no route reaches. Nothing the command does can leave the machine.
#
#   isolate.sh [--no-route] command [args...]
set -euo pipefail
if [ "${KARROWEN_ISOLATED:-}" != 1 ]; then
  # root makes the namespaces itself; anyone else inside a user namespace of their own.
  flags=(-n -m)
  [ "$(id -u)" = 0 ] || flags=(-r -n -m)
  KARROWEN_ISOLATED=1 exec unshare "${flags[@]}" -- "$0" "$@"
fi
server=127.0.0.1
if [ "${1:-}" = --no-route ]; then server=192.0.2.1; shift; fi
ip link set lo up
resolv=$(mktemp)
# The resolver's own time-outs and retries, as on a player's machine.
printf 'nameserver %s\n' "$server" > "$resolv"
mount --bind "$resolv" /etc/resolv.conf
# The hosts file stays as it is: none of the relay's hosts is in it.
exec "$@"
