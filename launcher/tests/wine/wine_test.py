#!/usr/bin/env python3
"""Karrowen.exe as Windows sees it.

Static checks of the PE file (GUI subsystem, x64, system DLLs only, the icon group, version block
and manifest), then a run under wine64 in a fresh prefix: the page and heartbeat over real HTTP
from Linux, the browser command line as a fake chrome.exe of ours records it, the second-instance
path, the relay's WinHTTP client and SHA-1 cache keys against a local upstream, the carried files, and
the end after a farewell. Then, in a network namespace of its own (tests/net), two starts behind a name
server that never answers and two behind connections that are taken and never answered: the carried
files come at once with no name lookup and no connection.

    wine_test.py <Karrowen.exe> <fake_browser.c> <version>     exit 1 when the exe, wine, mingw-w64 or curl is missing

The version is the CMake project's (1.2.3), which the version block and the manifest carry as 1.2.3.0.
"""
import contextlib
import fcntl
import hashlib
import http.server
import os
import shutil
import signal
import socket
import socketserver
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.join(HERE, "..", "..", "resources")
ROOT = os.path.join(HERE, "..", "..", "..")
PORT = 47813
BASE = "http://127.0.0.1:%d" % PORT
LOCK = os.environ.get("KARROWEN_PORT_LOCK", "/tmp/karrowen-port.lock")
MINGW = "x86_64-w64-mingw32-"
# Debian's wine64 alone has no wine/wineserver on PATH (the "wine" package adds them).
WINE = shutil.which("wine") or "/usr/lib/wine/wine64"
WINESERVER = shutil.which("wineserver") or "/usr/lib/wine/wineserver64"
# A profile folder with a blank and a non-ASCII letter, so quoting and UTF-16 conversion both show.
LOCAL_APP_DATA = "C:\\users\\Public\\Lokale Däten"
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "advapi32.dll", "shell32.dll", "ole32.dll", "msvcrt.dll", "ntdll.dll",
    "ws2_32.dll", "mswsock.dll", "winhttp.dll", "bcrypt.dll", "crypt32.dll", "secur32.dll", "shlwapi.dll",
}
SWITCHES = [
    "--no-first-run", "--no-default-browser-check", "--start-fullscreen", "--kiosk",
    "--autoplay-policy=no-user-gesture-required", "--disable-features=Translate,CalculateNativeWinOcclusion",
    "--disable-pinch", "--ignore-gpu-blocklist", "--enable-gpu-rasterization", "--enable-zero-copy",
    "--disable-renderer-backgrounding", "--disable-background-timer-throttling",
    "--disable-backgrounding-occluded-windows", "--overscroll-history-navigation=0",
]
USER_AGENT = ("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
              "Chrome/120.0 Safari/537.36")

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


# ---- the PE file -------------------------------------------------------------------------------

def check_pe(exe):
    out = subprocess.run([MINGW + "objdump", "-p", exe], capture_output=True, text=True, check=True).stdout
    check("file format pei-x86-64" in out and "(PE32+)" in out, "x64 PE32+ executable")
    check("(Windows GUI)" in out, "GUI subsystem, so no console opens")
    dlls = {line.split(":", 1)[1].strip().lower() for line in out.splitlines() if "DLL Name:" in line}
    check(dlls and dlls <= SYSTEM_DLLS, "imports only system DLLs: %s" % sorted(dlls))


def resources(exe):
    """{(type, id): bytes} of the .rsrc section, first language of each."""
    data = open(exe, "rb").read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    nsec, optsize = struct.unpack_from("<H", data, pe + 6)[0], struct.unpack_from("<H", data, pe + 20)[0]
    sec = pe + 24 + optsize
    for i in range(nsec):
        name, vsize, va, rawsize, raw = struct.unpack_from("<8sIIII", data, sec + 40 * i)
        if name.rstrip(b"\0") == b".rsrc":
            break
    else:
        return {}

    def entries(off):
        named, ids = struct.unpack_from("<HH", data, raw + off + 12)
        for k in range(named + ids):
            yield struct.unpack_from("<II", data, raw + off + 16 + 8 * k)

    out = {}
    for rtype, sub in entries(0):
        for rid, sub2 in entries(sub & 0x7FFFFFFF):
            for _lang, leaf in entries(sub2 & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", data, raw + leaf)
                out[(rtype, rid)] = data[raw + rva - va: raw + rva - va + size]
                break
    return out


def version_tree(b, off=0):
    """One VS_VERSIONINFO-style node: (key, value bytes, children)."""
    length, vlen, vtype = struct.unpack_from("<HHH", b, off)
    end = off + length
    k = off + 6
    key_end = k
    while b[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = b[k:key_end].decode("utf-16-le")
    p = (key_end + 2 + 3) & ~3
    vbytes = vlen * 2 if vtype == 1 else vlen
    value = b[p:p + vbytes]
    p = (p + vbytes + 3) & ~3
    children = []
    while p < end:
        child = version_tree(b, p)
        children.append(child)
        p = (p + struct.unpack_from("<H", b, p)[0] + 3) & ~3
    return key, value, children


def check_resources(exe, version):
    res = resources(exe)
    v4 = version + ".0"
    major, minor, patch = (int(n) for n in version.split("."))
    group = res.get((14, 1), b"")
    check(len(group) == 6 + 14 * 7 and struct.unpack_from("<HHH", group) == (0, 1, 7), "one icon group of seven icons")
    for n, size in enumerate(ICON_SIZES):
        if len(group) < 6 + 14 * (n + 1):
            break
        w, h, _c, _r, planes, bits, nbytes, rid = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * n)
        dim = 0 if size == 256 else size
        icon = res.get((3, rid), b"")
        ihdr = struct.unpack_from(">IIBB", icon, 16) if len(icon) >= 26 else None
        check((w, h, bits, rid, nbytes) == (dim, dim, 32, n + 1, len(icon)) and icon[:8] == b"\x89PNG\r\n\x1a\n"
              and ihdr == (size, size, 8, 6), "icon %d: %d px RGBA PNG, directory size %d" % (n + 1, size, dim))
    ver = res.get((16, 1))
    if check(ver is not None, "version block"):
        _key, fixed, children = version_tree(ver)
        sig, _sv, fvms, fvls, pvms, pvls, _m, _f, fos, ftype = struct.unpack_from("<10I", fixed)
        ms, ls = major << 16 | minor, patch << 16
        check((sig, fvms, fvls, pvms, pvls, fos, ftype) == (0xFEEF04BD, ms, ls, ms, ls, 0x40004, 1),
              "fixed part: %s twice, Windows NT 32-bit API, application" % v4)
        strings = {}
        trans = None
        for key, value, kids in children:
            if key == "StringFileInfo":
                for table, _v, pairs in kids:
                    strings[table.lower()] = {k: v.decode("utf-16-le").rstrip("\0") for k, v, _ in pairs}
            if key == "VarFileInfo":
                trans = kids[0][1] if kids else None
        want = {"FileDescription": "Karrowen", "InternalName": "Karrowen", "OriginalFilename": "Karrowen.exe",
                "ProductName": "Karrowen", "FileVersion": v4, "ProductVersion": v4}
        check(strings.get("040904b0") == want, "version strings, US English, Unicode: %s" % strings)
        check(trans == struct.pack("<HH", 0x0409, 1200), "translation 0x0409 / 1200")
    manifest = open(os.path.join(RESOURCES, "karrowen.manifest.in"), "rb").read().replace(b"@KARROWEN_VERSION4@",
                                                                                           v4.encode())
    check(res.get((24, 1)) == manifest, "manifest is karrowen.manifest.in with version %s, byte for byte" % v4)


# ---- a local upstream for the relay --------------------------------------------------------------

JS = b"console.log('relayed');\n" * 40


class Upstream(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    asked = []  # every path asked for, in order

    def log_message(self, *args):
        pass

    def send(self, status, body, extra=()):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        for k, v in extra:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        host_path = self.path
        Upstream.asked.append(host_path)
        if self.headers.get("User-Agent") != USER_AGENT:
            return self.send(403, b"wrong agent")
        if host_path == "/cdnjs.cloudflare.com/ok.js":
            return self.send(200, JS)
        if host_path == "/cdnjs.cloudflare.com/moved.js":
            return self.send(301, b"", [("Location", "/cdnjs.cloudflare.com/ok.js")])
        if host_path == "/cdnjs.cloudflare.com/gz.js":
            if "gzip" in self.headers.get("Accept-Encoding", ""):
                print("     (upstream: gz.js sent compressed)")
                c = zlib.compressobj(9, zlib.DEFLATED, 31)
                return self.send(200, c.compress(JS) + c.flush(), [("Content-Encoding", "gzip")])
            return self.send(200, JS)
        if host_path == "/cdnjs.cloudflare.com/cut.js":
            self.send_response(200)
            self.send_header("Content-Length", str(len(JS)))
            self.end_headers()
            self.wfile.write(JS[:100])
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(2)
            return None
        if host_path == "/cdnjs.cloudflare.com/slow.js":
            self.send_response(200)
            self.send_header("Content-Length", str(len(JS)))
            self.end_headers()
            for i in range(0, len(JS), 100):  # a trickle, never idle long enough for a per-call time-out
                with contextlib.suppress(OSError):
                    self.wfile.write(JS[i:i + 100])
                    self.wfile.flush()
                time.sleep(1)
            return None
        return self.send(404, b"none")


def start_upstream():
    server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Upstream)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


# ---- the carried files ---------------------------------------------------------------------------

def package_files():
    """{upstream URL: SHA-1 of the bytes} of what the page references, from the npm packages, as the
    build packs them into the executable."""
    js = ("const {cdnFiles} = require(process.argv[1]); const c = require('crypto');"
          "for (const f of cdnFiles()) console.log(f.url, c.createHash('sha1').update(f.bytes).digest('hex'));")
    out = subprocess.run(["node", "-e", js, os.path.join(ROOT, "scripts", "cdn-files.js")], capture_output=True,
                         text=True, check=True).stdout
    return dict(line.split(" ") for line in out.splitlines())


CARRIED = package_files()


def check_carried(label, cache):
    """Every carried file answers 200 with the package's bytes, and none is written to the cache."""
    wrong = []
    for url, digest in CARRIED.items():
        status, body = curl("/cdn/" + url[len("https://"):])
        kept = os.path.exists(os.path.join(cache, hashlib.sha1(url.encode()).hexdigest()))
        if status != 200 or hashlib.sha1(body).hexdigest() != digest or kept:
            wrong.append("%s: %d, %d bytes, cached %s" % (url, status, len(body), kept))
    return check(not wrong, "%s: the %d carried files are the package's bytes, none cached %s" % (
        label, len(CARRIED), wrong))


# ---- the run under wine --------------------------------------------------------------------------

def local_root(prefix):
    """LOCAL_APP_DATA as a Linux path."""
    return os.path.join(prefix, "drive_c", "users", "Public", "Lokale Däten")


def curl(path):
    """(status, body) of a GET from Linux; status 0 when nothing answers."""
    r = subprocess.run(["curl", "-s", "-m", "30", "-o", "-", "-w", "\n%{http_code}", BASE + path], capture_output=True)
    body, _, code = r.stdout.rpartition(b"\n")
    return int(code or 0), body


def records(path):
    """The fake browser's records: each a list of arguments as Windows split them."""
    if not os.path.exists(path):
        return []
    out, cur = [], None
    lines = open(path, encoding="utf-8").read().split("\n")
    i = 0
    while i < len(lines):
        if lines[i].startswith("ARGC "):
            n = int(lines[i][5:])
            out.append(lines[i + 1:i + 1 + n])
            i += n + 1
        else:
            i += 1
    return out


def wait_for(cond, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if cond():
            return True
        time.sleep(0.25)
    return False


def serving(proc):
    """Waits until the start answers "/hb": "" then, else why not, for the failure: a start that ended found
    the port taken and went as a second instance (under wine the port is bound with Linux rules, so even
    a connection of the port's own in TIME_WAIT takes it), and ss names what holds the port then; one
    still running never answered."""
    if wait_for(lambda: curl("/hb")[0] == 204 or proc.poll() is not None, 90) and proc.poll() is None:
        return ""
    ss = subprocess.run(["ss", "-Htanp", "sport = :%d" % PORT], capture_output=True, text=True).stdout
    held = " | ".join(" ".join(line.split()) for line in ss.splitlines()) or "nothing"
    state = "never answered" if proc.poll() is None else "ended with code %s" % proc.returncode
    return " (%s; the port held by: %s)" % (state, held)


def stop_wine(prefix):
    """Ends every process of the prefix and waits until its server is gone."""
    env = dict(os.environ, WINEPREFIX=prefix)
    for flag in ("-k", "-w"):
        with contextlib.suppress(subprocess.TimeoutExpired):
            subprocess.run([WINESERVER, flag], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=30)


def wine_env(prefix, **extra):
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=", DISPLAY="",
               **extra)
    env.pop("WAYLAND_DISPLAY", None)
    return env


def wine_call(env, *args, **kw):
    # No pipes: the wine server that a call starts would hold them open long after the call ends.
    return subprocess.run([WINE] + list(args), env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)


def start_session(env, boot=False):
    """Starts the prefix's wine server, kept up, makes the prefix when boot is set, and gives the session
    its LocalAppData: the session's environment lives as long as the wine server."""
    subprocess.run([WINESERVER, "-p"], env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if boot:
        wine_call(env, "wineboot", "-i", timeout=240)
    wine_call(env, "reg", "add", "HKCU\\Volatile Environment", "/v", "LOCALAPPDATA", "/t", "REG_SZ", "/d",
              LOCAL_APP_DATA, "/f", check=True)


def run_under_wine(exe, fake_src, tmp):
    prefix = os.path.join(tmp, "prefix")
    upstream = start_upstream()
    env = wine_env(prefix, KARROWEN_TEST_UPSTREAM="http://127.0.0.1:%d/" % upstream.server_address[1],
                   KARROWEN_TEST_RELAY_LIMIT="3")

    def wine(*args, **kw):
        return wine_call(env, *args, **kw)

    fake = os.path.join(tmp, "chrome.exe")
    subprocess.run([MINGW + "gcc", "-Os", "-s", "-mwindows", "-o", fake, fake_src, "-lshell32"], check=True)
    os.makedirs(prefix)
    start_session(env, boot=True)
    # A per-user Chrome, under the non-ASCII LocalAppData: the search must find it there.
    chrome_dir = os.path.join(local_root(prefix), "Google", "Chrome", "Application")
    os.makedirs(chrome_dir, exist_ok=True)
    shutil.copy(fake, os.path.join(chrome_dir, "chrome.exe"))
    calls = os.path.join(chrome_dir, "calls.txt")

    # The port is shared with every other launcher test: held only while Karrowen.exe runs.
    lock = open(LOCK, "w")
    fcntl.flock(lock, fcntl.LOCK_EX)
    first = subprocess.Popen([WINE, exe], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        why = serving(first)
        check(not why, '"/hb" answers 204 from Linux' + why)
        status, body = curl("/")
        check(status == 200 and b"<html" in body.lower() and b"/hb" in body, '"/" serves the prepared page')
        check(wait_for(lambda: len(records(calls)) >= 1, 10), "the browser was started")
        profile = LOCAL_APP_DATA + "\\Karrowen\\profile"
        want = [LOCAL_APP_DATA + "\\Google\\Chrome\\Application\\chrome.exe", "--app=%s/" % BASE,
                "--user-data-dir=" + profile] + SWITCHES
        got = records(calls)[:1]
        check(got == [want], "16 arguments, split by Windows exactly as given: %s" % got)
        local = os.path.join(local_root(prefix), "Karrowen")
        check(os.path.isdir(local), "dataDir made under LocalAppData")

        second = wine(exe, timeout=60)
        check(second.returncode == 0 and first.poll() is None, "second start exits 0, first keeps running")
        wait_for(lambda: len(records(calls)) >= 2, 10)  # not waited for by the launcher
        check(records(calls)[1:2] == [want], "second start opens one more window with the same arguments")

        cache = os.path.join(local, "cache")
        key = hashlib.sha1(b"https://cdnjs.cloudflare.com/ok.js").hexdigest()
        for path, status, cached in (("ok.js", 200, True), ("moved.js", 200, True), ("gz.js", 200, True),
                                     ("missing.js", 502, False), ("cut.js", 502, False), ("slow.js", 502, False)):
            got_status, body = curl("/cdn/cdnjs.cloudflare.com/" + path)
            name = hashlib.sha1(("https://cdnjs.cloudflare.com/" + path).encode()).hexdigest()
            on_disk = os.path.exists(os.path.join(cache, name))
            check(got_status == status and (status != 200 or body == JS) and on_disk == cached,
                  "relay %s: %d, cached %s (got %d, %d bytes, cached %s)" % (path, status, cached, got_status,
                                                                            len(body), on_disk))
        check(open(os.path.join(cache, key), "rb").read() == JS, "cache file named by SHA-1 of the upstream URL")
        leftovers = [f for f in os.listdir(cache) if len(f) != 40] if os.path.isdir(cache) else []
        check(not leftovers, "no temporary files left in the cache: %s" % leftovers)

        # Hits come from the disk alone (the upstream has neither path): an empty file is a hit, a
        # folder under a key's name is a miss.
        def plant(path):
            return os.path.join(cache, hashlib.sha1(("https://cdnjs.cloudflare.com/" + path).encode()).hexdigest())
        open(plant("empty.js"), "wb").close()
        os.makedirs(plant("folder.js"))
        check(curl("/cdn/cdnjs.cloudflare.com/empty.js") == (200, b""), "a zero-byte cache file is served as a hit")
        check(curl("/cdn/cdnjs.cloudflare.com/folder.js")[0] == 502, "a folder under a key's name is a miss")

        # Hits are kept in memory, but only while the file on disk stays the one that was read.
        check(curl("/cdn/cdnjs.cloudflare.com/empty.js") == (200, b""), "a second hit, from memory")
        with open(plant("empty.js") + ".new", "wb") as f:
            f.write(b"x=1;")
        os.replace(plant("empty.js") + ".new", plant("empty.js"))
        check(curl("/cdn/cdnjs.cloudflare.com/empty.js") == (200, b"x=1;"), "a replaced cache file is read again")
        os.remove(plant("empty.js"))
        check(curl("/cdn/cdnjs.cloudflare.com/empty.js")[0] == 502, "a removed cache file is a miss")

        # What the page references comes from the copies built in, never from the upstream.
        check_carried("with an upstream that answers", cache)
        carried_asked = [p for p in Upstream.asked if "https:/" + p in CARRIED]
        check(not carried_asked, "the upstream was asked for no carried file: %s" % carried_asked)

        check(curl("/bye")[0] == 204, '"/bye" answers 204')
        try:
            code = first.wait(timeout=20)
        except subprocess.TimeoutExpired:
            code = None
        check(code == 0, "the launcher ends with code 0 after a farewell that no heartbeat follows")
    finally:
        if first.poll() is None:
            first.kill()
            first.wait()
        stop_wine(prefix)
        lock.close()
        upstream.shutdown()


# ---- starts on networks that never answer ---------------------------------------------------------

DNS = os.path.join(ROOT, "tests", "net", "dns.py")
ISOLATE = os.path.join(ROOT, "tests", "net", "isolate.sh")
# A name server that never answers; names that resolve to the loopback, where every connection is taken
# and never answered.
CONDITIONS = {"dns": "a name server that never answers", "dropped": "connections taken and never answered"}
UNCARRIED = "cdn.jsdelivr.net/npm/three@0.128.0/examples/js/loaders/GLTFLoader.js"
RELAY_HOSTS = {u.split("/")[2] for u in CARRIED}


def start_dns(mode):
    """tests/net/dns.py in mode; the list it fills with the names asked, as they come."""
    proc = subprocess.Popen([sys.executable, DNS, mode], stdout=subprocess.PIPE, text=True)
    if proc.stdout.readline().strip() != "ready":
        raise RuntimeError("dns.py did not start")
    names = []
    threading.Thread(target=lambda: [names.append(line.split()[1]) for line in proc.stdout], daemon=True).start()
    return proc, names


def start_swallow():
    """Takes every connection on 127.0.0.1:443 and never answers; the list of those taken."""
    taken = []
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", 443))
    s.listen(64)
    threading.Thread(target=lambda: [taken.append(s.accept()) for _ in iter(int, 1)], daemon=True).start()
    return taken


def network_starts(condition, exe, prefix):
    """Inside tests/net/isolate.sh: two starts of the exe, the second on what the first left, with the
    relay's hosts behind condition; then one more for a path it does not carry."""
    dns, names = start_dns("--silent" if condition == "dns" else "--loopback")
    taken = start_swallow() if condition == "dropped" else []
    # Without a proxy, so that WinHTTP meets the condition itself.
    env = wine_env(prefix, KARROWEN_TEST_RELAY_LIMIT="3")
    for v in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"):
        env.pop(v, None)
    what = CONDITIONS[condition]
    local = os.path.join(local_root(prefix), "Karrowen")
    shutil.rmtree(local, ignore_errors=True)  # a first start
    try:
        start_session(env)
        for n, start in enumerate(("first start", "second start", "uncarried")):
            proc = subprocess.Popen([WINE, exe], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                why = serving(proc)
                if not check(not why, "%s, %s: serving%s" % (what, start, why)):
                    return
                if start == "uncarried" and condition == "dns":
                    status, _ = curl("/cdn/" + UNCARRIED)
                    check(status == 502 and UNCARRIED.split("/")[0] in names,
                          "%s: a path not carried meets it and is offline (%d, names %s)" % (what, status, names))
                elif start == "uncarried":
                    # Under wine, WinHTTP waits out a TLS handshake that never gets an answer far past the
                    # relay's limit (95 s seen), so only the connection is waited for here.
                    threading.Thread(target=curl, args=("/cdn/" + UNCARRIED,), daemon=True).start()
                    check(wait_for(lambda: len(taken) == 1, 20) and UNCARRIED.split("/")[0] in names,
                          "%s: a path not carried meets it, once (names %s, %d connections)" % (
                              what, names, len(taken)))
                else:
                    check_carried("%s, %s" % (what, start), os.path.join(local, "cache"))
                    asked = [x for x in names if x in RELAY_HOSTS]
                    check(not asked and not taken, "%s, %s: no name asked of a relay host (%s), no connection (%d)"
                          % (what, start, asked, len(taken)))
                curl("/bye")
                check(proc.wait(timeout=20) == 0, "%s, %s: ends after its farewell" % (what, start))
            finally:
                if proc.poll() is None:
                    proc.kill()
                    proc.wait()
    finally:
        stop_wine(prefix)
        dns.kill()


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "--network":
        network_starts(*sys.argv[2:])
        return 1 if failures else 0
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    exe, fake_src, version = sys.argv[1:]
    # A time-out from the test runner still ends the wine server and removes the prefix.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    # The setup installs wine, mingw-w64 and curl and `make test` builds the exe: anything missing means
    # the Windows build went untested, which must not pass as green.
    if not os.path.exists(exe):
        print("FAIL: %s is not built (make win)" % exe)
        return 1
    check_pe(exe)
    check_resources(exe, version)
    missing = [n for n, ok in (("wine64", os.path.exists(WINE)), ("mingw-w64", shutil.which(MINGW + "gcc")),
                               ("curl", shutil.which("curl"))) if not ok]
    if missing:
        print("FAIL: cannot run the exe: %s missing (run the setup)" % ", ".join(missing))
        return 1
    # Run: the same program built with its test seams (the local upstream above), beside the product.
    test_exe = os.path.join(os.path.dirname(exe), "Karrowen-test.exe")
    if not os.path.exists(test_exe):
        print("FAIL: %s is not built (make win)" % test_exe)
        return 1
    tmp = tempfile.mkdtemp(prefix="karrowen-wine-")
    try:
        run_under_wine(test_exe, fake_src, tmp)
        # The same prefix, in a network namespace of its own for each condition.
        for condition in CONDITIONS:
            r = subprocess.run([ISOLATE, sys.executable, os.path.abspath(__file__), "--network", condition,
                                test_exe, os.path.join(tmp, "prefix")])
            check(r.returncode == 0, "%s: every check of the isolated run passed" % CONDITIONS[condition])
    finally:
        stop_wine(os.path.join(tmp, "prefix"))
        shutil.rmtree(tmp, ignore_errors=True)
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
