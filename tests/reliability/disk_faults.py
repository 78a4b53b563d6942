#!/usr/bin/python3
"""Console runs against full, read-only and odd file systems; checks that nothing is lost.

Usage: disk_faults.py CLI [--keep]
Needs root to mount small tmpfs file systems inside its own temporary folder (they are unmounted at the end);
without root, or where mounting is refused, it exits with 77 (skipped).
Each case prints PASS or FAIL with what the program did. Exit status 0 when every case passed, 1 otherwise.
"""
import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from crash_consistency import read_ini, write_ini, unzip_ok  # noqa: E402

# Keys that every run rewrites: the time of the last backup and the run's outcome.
RUN_KEYS = ("LASTBACKUP", "LASTRUN", "LASTRESULT", "LASTRESULTTEXT", "LASTARCHIVE")

SKIP = 77


def read_ini_bytes(data):
    with tempfile.NamedTemporaryFile() as f:
        f.write(data)
        f.flush()
        return read_ini(f.name)


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha1(f.read()).hexdigest()


class Cases:
    def __init__(self, cli, keep):
        self.base = tempfile.mkdtemp(prefix="quarvo-disk-")
        os.chmod(self.base, 0o755)  # one case runs the program as another user
        self.cli = os.path.join(self.base, "quarvo-backup-cli")
        shutil.copy2(cli, self.cli)
        self.keep = keep
        self.mounts = []
        self.failed = []

    # -- tools ---------------------------------------------------------------------------------------------------
    def mount(self, path, size, readonly=False):
        os.makedirs(path, exist_ok=True)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%s,mode=0755" % size, "tmpfs", path], check=True)
        self.mounts.append(path)
        if readonly:
            subprocess.run(["mount", "-o", "remount,ro", path], check=True)

    def fill(self, folder, leave=0):
        """Fills the file system of folder up to leave bytes."""
        st = os.statvfs(folder)
        free = st.f_bavail * st.f_frsize
        with open(os.path.join(folder, "Füllung"), "wb") as f:
            f.write(b"\0" * max(0, free - leave))

    def tree(self, folder, files, size):
        os.makedirs(folder, exist_ok=True)
        for i in range(files):
            with open(os.path.join(folder, "f%03d.bin" % i), "wb") as f:
                f.write(os.urandom(size))

    def settings(self, folder, src, dest, tmp, extra=None):
        os.makedirs(folder, exist_ok=True)
        ini = os.path.join(folder, "Backup.ini")
        keys = {"SRCDIRS": src + "/|", "DESTDIR": dest, "MAXCOUNT": "3", "SubDirs": "1", "Compression": "0"}
        keys.update(extra or {})
        write_ini(ini, {"Daten": keys, "_$$Globalsection%": {"TempDIR": tmp, "LogDetail": "2"}})
        return ini

    def run(self, ini, user=None):
        command = [self.cli, "--ini", ini, "run", "Daten"]
        if user:
            command = ["setpriv", "--reuid=%d" % user, "--regid=%d" % user, "--clear-groups"] + command
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
        return result.returncode, result.stdout.decode(errors="replace"), result.stderr.decode(errors="replace")

    def verdict(self, name, ok, detail):
        print("%s %s: %s" % ("PASS" if ok else "FAIL", name, detail.strip().replace("\n", " | ")[:400]),
              flush=True)
        if not ok:
            self.failed.append(name)

    def earlier_intact(self, dest, before):
        for path, sha in before.items():
            if not os.path.exists(path) or digest(path) != sha or not unzip_ok(path)[0]:
                return False
        return True

    def leftovers(self, *folders):
        found = []
        for folder in folders:
            for name in os.listdir(folder):
                if name.startswith("QuarvoZip-") or name.startswith(".Backup.ini-") or (
                        name.startswith("B") and ".zip" in name and not name[1:5].isdigit()):
                    found.append(name)
        return found

    # -- cases ---------------------------------------------------------------------------------------------------
    def full(self, where):
        """A small file system for the destination, the temporary folder or the settings folder fills up."""
        root = os.path.join(self.base, "full-" + where)
        src, dest, tmp, conf = (os.path.join(root, n) for n in ("src", "dest", "tmp", "conf"))
        for folder in (dest, tmp, conf):
            os.makedirs(folder, exist_ok=True)
        target = {"dest": dest, "tmp": tmp, "conf": conf}[where]
        self.mount(target, "4m")
        self.tree(src, 4, 200 * 1024)
        ini = self.settings(conf, src, dest, tmp)
        code, out, err = self.run(ini)  # an earlier archive, made while there is room
        if code != 0:
            self.verdict("full " + where, False, "first run failed: " + err + out[-300:])
            return
        before = {os.path.join(dest, n): digest(os.path.join(dest, n)) for n in os.listdir(dest)}
        ini_before = open(ini, "rb").read()
        self.tree(src, 30, 200 * 1024)  # now 6 MB, more than the small file system holds
        if where == "conf":
            # Nothing the run removes may free room again.
            for name in ("Backup_Daten.log", "Backup_Daten.bak"):
                if os.path.exists(os.path.join(conf, name)):
                    os.remove(os.path.join(conf, name))
        self.fill(target)
        time.sleep(1.1)  # a new time of the last backup, so the settings have something to write
        code, out, err = self.run(ini)
        # The zip component's errors are messages of the run (exit 1), the run's own errors end it (exit 2); both
        # must say in German what failed.
        german = "Fehler" in err + out and any(w in err + out for w in ("kann nicht", "nicht geschrieben"))
        intact = self.earlier_intact(dest, before)
        ini_ok = True
        try:
            now = read_ini(ini)
            # Old or new: the run stores the time of the backup even when the archive could not be written, and
            # every run leaves its outcome.
            old = read_ini_bytes(ini_before)
            for section, keys in old.items():
                for key, value in keys.items():
                    if key not in RUN_KEYS and now[section].get(key) != value:
                        ini_ok = False
        except Exception as e:  # noqa: BLE001 - any failure to read is the finding
            ini_ok = False
            err += " Backup.ini: %s" % e
        left = self.leftovers(dest, tmp, conf)
        self.verdict("full " + where, code in (1, 2) and german and intact and ini_ok and not left,
                     "exit %d, earlier archives %s, settings %s, leftovers %s, message: %s" %
                     (code, "intact" if intact else "DAMAGED", "intact" if ini_ok else "DAMAGED", left,
                      err.strip() + " " + " / ".join(l for l in out.splitlines() if "Fehler" in l)))
        # Room again: the next run succeeds.
        os.remove(os.path.join(target, "Füllung"))
        shutil.rmtree(src)
        self.tree(src, 2, 1000)
        code, out, err = self.run(ini)
        self.verdict("full %s, next run" % where, code == 0, "exit %d %s" % (code, err))

    def read_only_destination(self):
        root = os.path.join(self.base, "ro")
        src, dest, tmp = (os.path.join(root, n) for n in ("src", "dest", "tmp"))
        os.makedirs(tmp)
        self.tree(src, 2, 1000)
        self.mount(dest, "1m")
        with open(os.path.join(dest, "B0000.zip"), "wb"):
            pass
        ini = self.settings(root, src, dest, tmp)
        subprocess.run(["mount", "-o", "remount,ro", dest], check=True)
        code, out, err = self.run(ini)
        self.verdict("read-only destination", code in (1, 2) and "Fehler" in err + out and not self.leftovers(tmp),
                     "exit %d: %s" % (code, err + " / ".join(l for l in out.splitlines() if "Fehler" in l)))

    def unreadable_source(self):
        root = os.path.join(self.base, "unreadable")
        src, dest, tmp = (os.path.join(root, n) for n in ("src", "dest", "tmp"))
        os.makedirs(dest)
        os.makedirs(tmp)
        self.tree(src, 3, 1000)
        os.chmod(os.path.join(src, "f001.bin"), 0)
        ini = self.settings(root, src, dest, tmp)
        for path, _, files in os.walk(root):
            os.chown(path, 65534, 65534)
            for f in files:
                os.chown(os.path.join(path, f), 65534, 65534)
        code, out, err = self.run(ini, user=65534)
        archive = os.path.join(dest, "B0000.zip")
        ok = code == 1 and "Code:" in open(os.path.join(root, "Backup_Daten.log"), encoding="cp1252").read() \
            and os.path.exists(archive) and unzip_ok(archive)[0]
        self.verdict("unreadable source file", ok, "exit %d; %s %s" % (code, err, [l for l in out.splitlines()
                                                                                 if "Fehler" in l]))

    def symlink_loop_and_odd_names(self):
        root = os.path.join(self.base, "odd")
        src, dest, tmp = (os.path.join(root, n) for n in ("src", "dest", "tmp"))
        os.makedirs(dest)
        os.makedirs(tmp)
        os.makedirs(os.path.join(src, "a"))
        os.symlink("..", os.path.join(src, "a", "schleife"))
        os.symlink("nirgendwo", os.path.join(src, "tot"))
        names = [bytes([b]) + b"-name" for b in range(1, 256) if b not in (ord("/"), ord("."))]
        names += [b"\xff\xfe ung\xfcltig", b"\xc3\x28", b"-", b" leer ", b"x" * 255]
        for n in names:
            with open(os.path.join(os.fsencode(src), n), "wb") as f:
                f.write(n)
        ini = self.settings(root, src, dest, tmp)
        try:
            code, out, err = self.run(ini)
        except subprocess.TimeoutExpired:
            self.verdict("symlink loop and odd names", False, "did not end")
            return
        archive = os.path.join(dest, "B0000.zip")
        ok = code in (0, 1) and os.path.exists(archive) and unzip_ok(archive)[0]
        self.verdict("symlink loop and odd names", ok, "exit %d %s" % (code, err))

    def growing_file(self):
        root = os.path.join(self.base, "growing")
        src, dest, tmp = (os.path.join(root, n) for n in ("src", "dest", "tmp"))
        os.makedirs(dest)
        os.makedirs(tmp)
        self.tree(src, 40, 100 * 1024)
        ini = self.settings(root, src, dest, tmp)
        stop = threading.Event()

        def grow():
            path = os.path.join(src, "wächst.log")
            while not stop.is_set():
                with open(path, "ab") as f:
                    f.write(os.urandom(4096))
                for i in range(40):
                    victim = os.path.join(src, "f%03d.bin" % i)
                    if os.path.exists(victim) and i % 3 == 0:
                        os.remove(victim)
                        break
                time.sleep(0.001)

        worker = threading.Thread(target=grow)
        worker.start()
        try:
            code, out, err = self.run(ini)
        finally:
            stop.set()
            worker.join()
        archive = os.path.join(dest, "B0000.zip")
        ok = code in (0, 1) and os.path.exists(archive) and unzip_ok(archive)[0]
        self.verdict("files vanish and grow during the run", ok, "exit %d %s" % (code, err))

    def close(self):
        for path in reversed(self.mounts):
            subprocess.run(["umount", "-l", path])
        if self.keep or self.failed:
            print("files kept in", self.base)
        else:
            shutil.rmtree(self.base, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cli")
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    if os.geteuid() != 0:
        print("skipped: needs root to mount small file systems")
        return SKIP
    probe = tempfile.mkdtemp(prefix="quarvo-mount-")
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", probe],
                      stderr=subprocess.DEVNULL).returncode != 0:
        os.rmdir(probe)
        print("skipped: mounting is not permitted here")
        return SKIP
    subprocess.run(["umount", probe])
    os.rmdir(probe)
    cases = Cases(args.cli, args.keep)
    try:
        for where in ("dest", "tmp", "conf"):
            cases.full(where)
        cases.read_only_destination()
        cases.unreadable_source()
        cases.symlink_loop_and_odd_names()
        cases.growing_file()
    finally:
        cases.close()
    return 1 if cases.failed else 0


if __name__ == "__main__":
    sys.exit(main())
