#!/usr/bin/env python3
"""The release as a player gets it: `scripts/dist.sh` into a temporary folder, then each form checked.

The setup program under wine64 in a fresh prefix: a silent install puts the exe, the Start Menu shortcut and the
entry in the installed apps (name, version, publisher, icon, size) in place; the installed exe passes the wine
check (its resources, then a start with a stand-in browser, the page, and the end after a farewell); the silent
uninstaller removes all three and keeps the player's data folder. The zip holds the built exe byte for byte with
its README and the licences. The Debian package: its contents and control fields, lintian, the desktop entry and
metainfo validators, a manual page that renders, and an install and purge in a temporary root. Every form carries
the licence texts of licences/.

With --signed, a throwaway certificate made here signs the release (the Windows forms only): osslsigncode
verifies the exe, the uninstaller and the setup against it as the trusted root, and the signed exe still passes.

    release_test.py <source root> <build/win/Karrowen.exe> <fake_browser.c> <version> [--signed]
"""
import fcntl
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wine_test as W  # noqa: E402  (the wine check's own helpers)
from wine_test import check  # noqa: E402

SIGNED = "--signed" in sys.argv
UNINST_KEY = "Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Karrowen"


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


def licence_texts(root):
    """The texts every form must carry, from licences/list.txt."""
    d = os.path.join(root, "licences")
    files = [l.split("\t")[0] for l in open(os.path.join(d, "list.txt")) if l.strip() and not l.startswith("#")]
    return {f: open(os.path.join(d, f), encoding="utf-8").read().rstrip() for f in files}


def carries_licences(text, texts, where):
    missing = [f for f, t in texts.items() if t not in text]
    check(not missing and "MIT License" in text and "SIL OPEN FONT LICENSE Version 1.1" in text,
          "%s carries every licence text in full (missing: %s)" % (where, missing))


def make_certificate(tmp):
    cert, key = os.path.join(tmp, "cert.pem"), os.path.join(tmp, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-keyout", key,
                    "-out", cert, "-subj", "/CN=Karrowen throwaway signing test",
                    "-addext", "extendedKeyUsage=codeSigning", "-addext", "keyUsage=digitalSignature"],
                   check=True, capture_output=True)
    return cert, key


def verified(path, cert):
    """(verified, what osslsigncode said when it did not)."""
    r = run(["osslsigncode", "verify", "-CAfile", cert, "-in", path])
    ok = r.returncode == 0 and "Signature verification: ok" in r.stdout
    return ok, "" if ok else (r.stdout + r.stderr)[-600:]


# ---- the zip ---------------------------------------------------------------------------------------

def check_zip(path, exe, version, texts, cert):
    top = "Karrowen-%s-win64/" % version
    with zipfile.ZipFile(path) as z:
        names = sorted(z.namelist())
        check(names == [top + n for n in ("Karrowen.exe", "LICENCES.txt", "README.txt")], "zip holds %s" % names)
        inner = z.read(top + "Karrowen.exe") if top + "Karrowen.exe" in names else b""
        lic = z.read(top + "LICENCES.txt").decode("utf-8-sig") if top + "LICENCES.txt" in names else ""
        readme = z.read(top + "README.txt").decode() if top + "README.txt" in names else ""
    built = open(exe, "rb").read()
    if cert:
        out = os.path.join(os.path.dirname(path), "zip-Karrowen.exe")
        open(out, "wb").write(inner)
        ok, log = verified(out, cert)
        check(ok, "the zip's exe verifies against the throwaway root: %s" % log)
    else:
        check(inner == built, "the zip's exe is the built one, byte for byte")
    carries_licences(lic, texts, "the zip's LICENCES.txt")
    check(("Karrowen " + version) in readme and "%LOCALAPPDATA%\\Karrowen" in readme, "the README names version and data")
    return inner


# ---- the Debian package ----------------------------------------------------------------------------

DEB_FILES = ["usr/games/karrowen", "usr/share/applications/karrowen.desktop",
             "usr/share/doc/karrowen/changelog.gz", "usr/share/doc/karrowen/copyright",
             "usr/share/man/man6/karrowen.6.gz", "usr/share/metainfo/invalid.karrowen.Karrowen.metainfo.xml"] + \
            ["usr/share/icons/hicolor/%dx%d/apps/karrowen.png" % (s, s) for s in W.ICON_SIZES]


def check_deb(path, root, version, texts, tmp):
    field = lambda f: run(["dpkg-deb", "-f", path, f]).stdout.strip()  # noqa: E731
    check((field("Package"), field("Version"), field("Architecture"), field("Section")) ==
          ("karrowen", version, "amd64", "games"), "control: karrowen %s amd64, in games" % field("Version"))
    depends = field("Depends")
    check(re.search(r"(^|, )libcurl4(,|$)", depends) and "libc6" in depends and "libssl3" in depends,
          "depends on libcurl4 (opened at run time) and what the linker saw: %s" % depends)
    check("chromium" in field("Recommends"), "recommends a Chromium-family browser: %s" % field("Recommends"))

    listing = run(["dpkg-deb", "-c", path]).stdout.splitlines()
    files = sorted(l.split()[-1][2:] for l in listing if l.startswith("-"))
    check(files == sorted(DEB_FILES), "package files: %s" % files)
    check(all(" root/root " in l for l in listing), "every file owned by root")

    lint = run(["lintian", "--tag-display-limit", "0", path])
    bad = [l for l in lint.stdout.splitlines() if l[:2] in ("E:", "W:")]
    check(lint.returncode == 0 and not bad, "lintian: no error, no warning %s" % bad)

    x = os.path.join(tmp, "deb")
    subprocess.run(["dpkg-deb", "-x", path, x], check=True)
    desktop = os.path.join(x, "usr/share/applications/karrowen.desktop")
    r = run(["desktop-file-validate", desktop])
    check(r.returncode == 0 and not r.stdout.strip(), "desktop-file-validate: %s" % r.stdout.strip())
    check('Exec="/usr/games/karrowen"' in open(desktop).read(), "the entry starts /usr/games/karrowen")
    meta = os.path.join(x, "usr/share/metainfo/invalid.karrowen.Karrowen.metainfo.xml")
    r = run(["appstreamcli", "validate", "--no-net", meta])
    check(r.returncode == 0, "appstreamcli validate --no-net: %s" % r.stdout.strip().splitlines()[-1:])
    check('<release version="%s"' % version in open(meta).read(), "the metainfo's release is %s" % version)
    man = run(["man", "--warnings", "-l", "-Tutf8", os.path.join(x, "usr/share/man/man6/karrowen.6.gz")],
              env=dict(os.environ, MANWIDTH="80"))
    check(man.returncode == 0 and not man.stderr.strip() and "karrowen" in man.stdout,
          "the manual page renders without warnings %s" % man.stderr.strip()[:200])
    copyright_text = open(os.path.join(x, "usr/share/doc/karrowen/copyright"), encoding="utf-8").read()
    carries_licences(copyright_text, texts, "the package's copyright file")
    for s in W.ICON_SIZES:
        src = os.path.join(root, "launcher/resources/icon-%d.png" % s)
        got = os.path.join(x, "usr/share/icons/hicolor/%dx%d/apps/karrowen.png" % (s, s))
        if not check(open(src, "rb").read() == open(got, "rb").read(), "icon %d is the launcher's" % s):
            break

    # Installed and purged in a root of its own: the files arrive, and purging leaves none behind.
    r_dir = os.path.join(tmp, "root")
    db = os.path.join(r_dir, "var/lib/dpkg")
    for d in ("updates", "info", "triggers"):
        os.makedirs(os.path.join(db, d))
    for f in ("status", "available"):
        open(os.path.join(db, f), "w").close()
    dpkg = ["dpkg", "--root=" + r_dir, "--log=/dev/null", "--force-depends", "--force-not-root",
            "--force-script-chrootless"]
    r = run(dpkg + ["-i", path])
    check(r.returncode == 0 and os.access(os.path.join(r_dir, "usr/games/karrowen"), os.X_OK),
          "dpkg installs it into a temporary root %s" % r.stderr.strip()[-300:])
    status = run(["dpkg-query", "--admindir=" + db, "-W", "-f=${Status} ${Version}", "karrowen"]).stdout
    check(status == "install ok installed " + version, "dpkg records it installed: %s" % status)
    r = run(dpkg + ["--purge", "karrowen"])
    left = sorted(os.path.relpath(p, r_dir) for p in glob.glob(os.path.join(r_dir, "usr", "**"), recursive=True)
                  if os.path.isfile(p))
    check(r.returncode == 0 and not left, "purging removes every file %s %s" % (left, r.stderr.strip()[-300:]))


# ---- the setup program under wine ------------------------------------------------------------------

def user_reg_key(prefix, key):
    """{name: raw value} of one key in the prefix's user.reg (written out once the wine server has ended)."""
    text = open(os.path.join(prefix, "user.reg"), encoding="utf-8", errors="replace").read()
    m = re.search(r"^\[%s\][^\n]*\n(.*?)(?:\n\n|\Z)" % re.escape(key), text, re.S | re.M)
    if not m:
        return None
    out = {}
    for line in m.group(1).splitlines():
        kv = re.match(r'^"([^"]+)"=(.*)$', line)
        if kv:
            out[kv.group(1)] = kv.group(2)
    return out


def check_setup(setup, zip_exe, version, texts, cert, fake_src, tmp):
    prefix = os.path.join(tmp, "prefix")
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=", DISPLAY="")
    env.pop("WAYLAND_DISPLAY", None)

    def wine(*args, timeout=240):
        # No pipes: the wine server a call starts would hold them open long after the call ends.
        r = subprocess.run([W.WINE] + list(args), env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=timeout)
        # the uninstaller hands over to a copy of itself and returns at once: wait for the whole prefix
        subprocess.run([W.WINESERVER, "-w"], env=env, timeout=timeout)
        return r

    os.makedirs(prefix)
    wine("wineboot", "-i")
    users = glob.glob(os.path.join(prefix, "drive_c", "users", "*", "AppData", "Local"))
    users = [u for u in users if os.sep + "Public" + os.sep not in u]
    if not check(len(users) == 1, "the prefix has one user: %s" % users):
        return
    local = users[0]
    roaming = os.path.join(os.path.dirname(local), "Roaming")
    inst = os.path.join(local, "Programs", "Karrowen")
    exe = os.path.join(inst, "Karrowen.exe")
    lnk = os.path.join(roaming, "Microsoft", "Windows", "Start Menu", "Programs", "Karrowen.lnk")
    data = os.path.join(local, "Karrowen")

    check(wine(setup, "/S").returncode == 0, "the setup exits 0 with /S")
    installed = sorted(os.listdir(inst)) if os.path.isdir(inst) else []
    check(installed == ["Karrowen.exe", "LICENCES.txt", "README.txt", "Uninstall.exe"],
          "installed under the user's Programs folder, no administrator needed: %s" % installed)
    if not os.path.exists(exe):
        return
    check(open(exe, "rb").read() == zip_exe, "the installed exe is the zip's, byte for byte")
    carries_licences(open(os.path.join(inst, "LICENCES.txt"), encoding="utf-8-sig").read(), texts,
                     "the installed LICENCES.txt")
    link = open(lnk, "rb").read() if os.path.exists(lnk) else b""
    target = "Programs\\Karrowen\\Karrowen.exe"
    check(target.encode("utf-16-le") in link or target.encode() in link,
          "the Start Menu shortcut points at the exe itself (%d bytes)" % len(link))
    entry = user_reg_key(prefix, UNINST_KEY) or {}
    size = int(entry.get("EstimatedSize", "dword:0").split(":")[1], 16)
    want_size = sum(os.path.getsize(os.path.join(inst, f)) for f in installed) // 1024
    check(entry.get("DisplayName") == '"Karrowen"' and entry.get("DisplayVersion") == '"%s"' % version and
          entry.get("Publisher") == '"The Karrowen authors"' and "Karrowen.exe,0" in entry.get("DisplayIcon", "") and
          "Uninstall.exe" in entry.get("UninstallString", "") and abs(size - want_size) <= 8,
          "the apps entry: name, version %s, publisher, icon, size %d KiB of %d: %s" % (version, size, want_size,
                                                                                      entry))
    if cert:
        for f in ("Karrowen.exe", "Uninstall.exe"):
            ok, log = verified(os.path.join(inst, f), cert)
            check(ok, "the installed %s verifies against the throwaway root: %s" % (f, log))

    # The installed exe, as the wine check sees it: its resources, then a start, the page and the end.
    W.check_pe(exe)
    W.check_resources(exe, version)
    fake = os.path.join(tmp, "chrome.exe")
    subprocess.run([W.MINGW + "gcc", "-Os", "-s", "-mwindows", "-o", fake, fake_src, "-lshell32"], check=True)
    chrome_dir = os.path.join(local, "Google", "Chrome", "Application")
    os.makedirs(chrome_dir)
    shutil.copy(fake, chrome_dir)
    calls = os.path.join(chrome_dir, "calls.txt")
    with open(W.LOCK, "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        game = subprocess.Popen([W.WINE, exe], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            check(W.wait_for(lambda: W.curl("/hb")[0] == 204, 90), 'the installed exe answers "/hb"')
            status, body = W.curl("/")
            page_at = time.monotonic()
            check(status == 200 and b'<template id="licences">' in body, '"/" serves the page with its licences')
            check(W.wait_for(lambda: len(W.records(calls)) >= 1, 10) and
                  W.records(calls)[0][1:2] == ["--app=%s/" % W.BASE], "the browser opens the page")
            # a farewell within 4 s of a page load is a reload, which the game outlives
            time.sleep(max(0.0, page_at + 5 - time.monotonic()))
            check(W.curl("/bye")[0] == 204, '"/bye" answers 204')
            try:
                code = game.wait(timeout=20)
            except subprocess.TimeoutExpired:
                code = None
            check(code == 0, "the installed exe ends with code 0 after the farewell")
        finally:
            if game.poll() is None:
                game.kill()
                game.wait()
            W.stop_wine(prefix)
    check(os.path.isdir(data), "the game made its data folder")
    keep = os.path.join(data, "profile", "progress")
    os.makedirs(os.path.dirname(keep), exist_ok=True)
    open(keep, "w").write("night 3")

    check(wine(os.path.join(inst, "Uninstall.exe"), "/S").returncode == 0, "the uninstaller exits 0 with /S")
    check(not os.path.exists(inst), "the uninstaller removes the install folder: %s" %
          (os.listdir(inst) if os.path.isdir(inst) else ""))
    check(not os.path.exists(lnk), "and the Start Menu shortcut")
    check(user_reg_key(prefix, UNINST_KEY) is None, "and the apps entry")
    check(os.path.exists(keep) and os.path.isdir(os.path.join(local, "Programs")),
          "and keeps the player's data folder (and the shared Programs folder)")


def main():
    args = [a for a in sys.argv[1:] if a != "--signed"]
    if len(args) != 4:
        print(__doc__)
        return 2
    root, built_exe, fake_src, version = args
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    if not os.path.exists(built_exe):
        print("FAIL: %s is not built (make win)" % built_exe)
        return 1
    texts = licence_texts(root)
    tmp = tempfile.mkdtemp(prefix="karrowen-release-")
    try:
        env = dict(os.environ)
        for k in ("KARROWEN_SIGN_CERT", "KARROWEN_SIGN_KEY", "KARROWEN_SIGN_TIMESTAMP"):
            env.pop(k, None)
        cert = None
        if SIGNED:
            cert, key = make_certificate(tmp)
            env.update(KARROWEN_SIGN_CERT=cert, KARROWEN_SIGN_KEY=key)
        out = os.path.join(tmp, "dist")
        r = run(["bash", os.path.join(root, "scripts", "dist.sh"), "--out", out] + (["--windows"] if SIGNED else []),
                env=env)
        said = r.stdout + r.stderr
        if not check(r.returncode == 0, "dist.sh succeeds %s" % said[-800:]):
            return 1
        check(("dist: signed" in said) if SIGNED else ("dist: UNSIGNED" in said), "dist.sh says whether it signed")
        forms = ["Karrowen-%s-setup.exe" % version, "Karrowen-%s-win64.zip" % version]
        if not SIGNED:
            forms.append("karrowen_%s_amd64.deb" % version)
        check(sorted(os.listdir(out)) == sorted(forms + ["SHA256SUMS"]), "dist holds %s" % sorted(os.listdir(out)))
        sums = run(["sha256sum", "-c", "SHA256SUMS"], cwd=out)
        check(sums.returncode == 0 and sums.stdout.count(": OK") == len(forms), "SHA256SUMS: %s" % sums.stdout)

        setup = os.path.join(out, forms[0])
        if cert:
            ok, log = verified(setup, cert)
            check(ok, "the setup verifies against the throwaway root: %s" % log)
        zip_exe = check_zip(os.path.join(out, forms[1]), built_exe, version, texts, cert)
        if not SIGNED:
            check_deb(os.path.join(out, forms[2]), root, version, texts, tmp)
        check_setup(setup, zip_exe, version, texts, cert, fake_src, tmp)
    finally:
        W.stop_wine(os.path.join(tmp, "prefix"))
        shutil.rmtree(tmp, ignore_errors=True)
    print("%d failure(s)" % len(W.failures))
    return 1 if W.failures else 0


if __name__ == "__main__":
    sys.exit(main())
