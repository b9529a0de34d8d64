#!/usr/bin/env python3
"""A name server on 127.0.0.1:53 for a network namespace of a test's own: prints the name asked for in
every query, one a line ("A cdn.jsdelivr.net"), and either never replies (--silent: a resolver that
does not answer) or answers every A query with 127.0.0.1 and every other query with no record
(--loopback: names resolve, and connections then go to whatever the test runs on the loopback).

    dns.py --silent | --loopback        prints "ready" once it listens
"""
import socket
import struct
import sys

TYPES = {1: "A", 28: "AAAA", 65: "HTTPS"}


def question(packet):
    """(name, type, end offset of the question) of a query's first question."""
    labels, i = [], 12
    while packet[i]:
        labels.append(packet[i + 1:i + 1 + packet[i]].decode("ascii", "replace"))
        i += 1 + packet[i]
    qtype = struct.unpack_from(">H", packet, i + 1)[0]
    return ".".join(labels).lower(), qtype, i + 5


def reply(packet, qtype, end):
    """The answer to a query: 127.0.0.1 for an A query, no record for any other."""
    head = packet[:2] + struct.pack(">HHHHH", 0x8180, 1, 1 if qtype == 1 else 0, 0, 0)
    answer = struct.pack(">HHHIH4B", 0xC00C, 1, 1, 60, 4, 127, 0, 0, 1) if qtype == 1 else b""
    return head + packet[12:end] + answer


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in ("--silent", "--loopback"):
        print(__doc__)
        return 2
    answer = sys.argv[1] == "--loopback"
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", 53))
    print("ready", flush=True)
    while True:
        packet, peer = s.recvfrom(4096)
        try:
            name, qtype, end = question(packet)
        except (IndexError, struct.error):
            print("? malformed", flush=True)
            continue
        print("%s %s" % (TYPES.get(qtype, str(qtype)), name), flush=True)
        if answer:
            s.sendto(reply(packet, qtype, end), peer)


if __name__ == "__main__":
    sys.exit(main())
