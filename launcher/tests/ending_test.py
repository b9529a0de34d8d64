#!/usr/bin/env python3
"""The launcher on Linux as started by a player: where its data folder goes, and when the browser's end
takes it along.

    ending_test.py <karrowen>     run under `flock /tmp/karrowen-port.lock` (CTest does): it takes the port

A browser stand-in records its arguments and sleeps as long as asked, standing in for a browser that hands
the window to a running one (ends at once) or that is the window (ends when the player closes it).
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

PORT = 47813
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def port_answers():
    with socket.socket() as s:
        s.settimeout(0.5)
        return s.connect_ex(("127.0.0.1", PORT)) == 0


def stand_in(folder, seconds):
    path = os.path.join(folder, "browser.sh")
    with open(path, "w") as f:
        f.write('#!/bin/sh\nprintf "%%s\\n" "$@" > "%s/args"\nsleep %s\n' % (folder, seconds))
    os.chmod(path, 0o755)
    return path


class Started:
    """The launcher with an environment of the test's making; killed if it outlives the test."""

    def __init__(self, exe, env):
        self.t0 = time.monotonic()
        self.proc = subprocess.Popen([exe], env=env, stdin=subprocess.DEVNULL)
        for _ in range(250):
            if port_answers() or self.proc.poll() is not None:
                break
            time.sleep(0.02)

    def ended_by(self, seconds_after_start):
        try:
            return self.proc.wait(timeout=max(0, self.t0 + seconds_after_start - time.monotonic()))
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        # The port must be free for whoever holds the lock next.
        for _ in range(100):
            if not port_answers():
                break
            time.sleep(0.05)


def environment(folder, browser, keep_cache_var):
    env = {k: v for k, v in os.environ.items() if k not in ("XDG_CACHE_HOME", "HOME", "TMPDIR")}
    env["BROWSER"] = browser
    env["TMPDIR"] = os.path.join(folder, "tmp")
    os.makedirs(env["TMPDIR"])
    if keep_cache_var:
        env["XDG_CACHE_HOME"] = os.path.join(folder, "cache")
    return env


def data_folder(exe, tmp):
    # [what, cache variable set, where the data folder must be]
    cases = [
        ("the per-user cache folder", True, "cache/Karrowen"),
        ("no cache folder (XDG_CACHE_HOME and HOME unset): the temporary folder", False, "tmp/Karrowen"),
    ]
    for what, keep, where in cases:
        folder = tempfile.mkdtemp(dir=tmp)
        l = Started(exe, environment(folder, stand_in(folder, 0), keep))
        try:
            want = os.path.join(folder, where)
            for _ in range(100):
                if os.path.exists(os.path.join(folder, "args")):
                    break
                time.sleep(0.05)
            args = open(os.path.join(folder, "args")).read().split("\n") if os.path.exists(os.path.join(folder, "args")) else []
            check(os.path.isdir(want), "%s: %s made" % (what, where))
            check("--user-data-dir=" + os.path.join(want, "profile") in args,
                  "%s: the browser's profile is %s/profile" % (what, where))
        finally:
            l.stop()


def browser_rule(exe, tmp):
    # [seconds the browser runs, whether its end takes the launcher along]
    cases = [(0, False), (7.0, False), (8.3, True)]
    for seconds, ends in cases:
        folder = tempfile.mkdtemp(dir=tmp)
        l = Started(exe, environment(folder, stand_in(folder, seconds), True))
        try:
            if ends:
                code = l.ended_by(seconds + 3)
                check(code == 0, "a browser that ran %s s takes the launcher along, with code 0 (got %r)" % (seconds, code))
            else:
                code = l.ended_by(seconds + 2.5)
                check(code is None and port_answers(),
                      "a browser that ran %s s leaves the launcher serving (ended with %r)" % (seconds, code))
        finally:
            l.stop()


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    exe = sys.argv[1]
    if port_answers():
        print("FAIL: 127.0.0.1:%d is taken by another program" % PORT)
        return 1
    tmp = tempfile.mkdtemp(prefix="karrowen-ending-")
    try:
        data_folder(exe, tmp)
        browser_rule(exe, tmp)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
