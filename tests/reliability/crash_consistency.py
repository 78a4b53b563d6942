#!/usr/bin/python3
"""Kills console backup runs with SIGKILL at random moments and checks that nothing is lost.

Usage: crash_consistency.py CLI [--kills N] [--seed S] [--sets Daten,Update,Move,Fern] [--keep]
       crash_consistency.py --self-test

Every round starts a real run of one set on a generated tree and kills it, either after a random time or on
entering the k-th call of a chosen system call (rename, unlink, fsync, write, ...) through strace. After the kill:
  - Backup.ini parses, and each value is the old one or a valid new one;
  - every archive of the series passes "unzip -t" (or is absent);
  - the series holds every archive of the last MAXCOUNT-1 finished runs, in the order they were made;
  - with delete-after-backup, every source file that is gone is in an archive that passes the test;
then a run without a kill must succeed and the checks hold again.
The set "Fern" copies to a pyftpdlib server on 127.0.0.1 started here.
Exit status 0 when every round held, 1 with a list of the faults otherwise.
--self-test shows that the series would notice a settings write that is not atomic: it puts stand-ins for the
program through the settings kill, two that rewrite Backup.ini in place (opened with truncation, or truncated and
then written; both must be reported) and one that writes a new file and renames it (this must not). Exit status 0 when both came out so, 77 without strace.
"""
import argparse
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SERIES = re.compile(r"^B(\d{4})\.zip$")
STAMP = re.compile(r"^\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d$")


def run_key_changed(key, value):
    """Whether a key that every run rewrites holds a value a run can leave: its times, its result and report."""
    if key in ("LASTBACKUP", "LASTRUN"):
        return bool(STAMP.match(value))
    if key == "LASTRESULT":
        return value in ("0", "1", "2", "3")
    return key in ("LASTRESULTTEXT", "LASTARCHIVE") and len(value) <= 200
MAXCOUNT = 3
# System calls that change files; a kill on entering one of them hits the program between two steps on disk.
SYSCALLS = ["renameat2,rename,renameat", "unlink,unlinkat", "fsync,fdatasync", "write", "openat", "close"]


class Faults(Exception):
    pass


def read_ini(path):
    """Backup.ini as {section: {key: value}}; raises on a line that is neither section, pair nor empty."""
    with open(path, "rb") as f:
        data = f.read()
    sections = {}
    current = None
    for raw in data.split(b"\n"):
        line = raw.rstrip(b"\r").decode("cp1252", errors="strict")
        if not line.strip():
            continue
        if line.startswith("[") and line.endswith("]"):
            current = sections.setdefault(line[1:-1], {})
        elif "=" in line and current is not None:
            key, value = line.split("=", 1)
            current[key] = value
        else:
            raise Faults("Backup.ini: unreadable line %r" % line)
    return sections


def write_ini(path, sections):
    text = ""
    for name, keys in sections.items():
        text += "[%s]\r\n" % name
        for key, value in keys.items():
            text += "%s=%s\r\n" % (key, value)
    with open(path, "wb") as f:
        f.write(text.encode("cp1252"))


def make_tree(folder, rng, files):
    os.makedirs(folder, exist_ok=True)
    for i in range(files):
        sub = os.path.join(folder, "d%d" % (i % 5))
        os.makedirs(sub, exist_ok=True)
        size = rng.choice([0, 10, 300, 5000, 40000, 200000])
        with open(os.path.join(sub, "f%03d.dat" % i), "wb") as f:
            if rng.random() < 0.5:
                f.write(os.urandom(size))
            else:
                f.write((b"Quarvo %d " % i) * (size // 9 + 1))


def archive_token(path):
    """The run token kept in the archive's marker entry (None when there is none)."""
    with zipfile.ZipFile(path) as z:
        for name in z.namelist():
            if name.endswith("/marker.txt"):
                return z.read(name).decode().split("\n")[0].strip()
    return None


def unzip_ok(path):
    result = subprocess.run(["unzip", "-tqq", path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return result.returncode == 0, result.stdout.decode(errors="replace")


class FtpServer:
    def __init__(self, root):
        self.proc = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(HERE, "..", "support", "ftp", "pyftpd_server.py"), root, "backup",
             "geheim"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        line = self.proc.stdout.readline().decode()
        if not line.startswith("PORT "):
            raise RuntimeError("FTP server did not start")
        self.port = int(line.split()[1])

    def stop(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=10)


class Harness:
    def __init__(self, args):
        self.rng = random.Random(args.seed)
        self.base = tempfile.mkdtemp(prefix="quarvo-crash-")
        # A private copy: a rebuild during the rounds must not change the program under test.
        self.cli = os.path.join(self.base, "quarvo-backup-cli")
        shutil.copy2(args.cli, self.cli)
        self.keep = args.keep
        self.faults = []
        self.ini = os.path.join(self.base, "Backup.ini")
        self.tmp = os.path.join(self.base, "tmp")
        self.ftp_root = os.path.join(self.base, "ftp")
        os.makedirs(self.tmp)
        os.makedirs(self.ftp_root)
        self.server = FtpServer(self.ftp_root) if "Fern" in args.sets else None
        self.finished = {}  # set -> tokens of finished runs, oldest first
        self.sets = args.sets
        sections = {}
        for name in self.sets:
            src = os.path.join(self.base, "src-" + name)
            dest = os.path.join(self.base, "dest-" + name)
            os.makedirs(dest)
            make_tree(src, self.rng, 60)
            keys = {"SRCDIRS": src + "/|", "DESTDIR": dest, "MAXCOUNT": str(MAXCOUNT), "SubDirs": "1",
                    "Compression": "1"}
            if name == "Update":
                keys["UseOldBackup"] = "1"
            if name == "Move":
                keys["MoveFiles"] = "1"
                keys["MAXCOUNT"] = "9999"
            if name == "Fern":
                keys.update({"FTP": "1", "FTPHost": "127.0.0.1", "FTPPort": str(self.server.port),
                             "FTPUser": "backup", "FTPPassive": "1"})
            sections[name] = keys
            self.finished[name] = []
        sections["_$$Globalsection%"] = {"TempDIR": self.tmp, "LogDetail": "2"}
        write_ini(self.ini, sections)
        if self.server:
            # The password goes through the program so it is stored enciphered.
            subprocess.run([self.cli, "--ini", self.ini, "password", "Fern", "--key", "FTPPassword"], input=b"geheim\n",
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.durations = {}
        self.calls = {}  # set -> {system call: count in a whole run}

    def count_calls(self, name):
        """Counts the system calls of one whole run, so kills on the k-th call land inside the run."""
        out = os.path.join(self.base, "calls.txt")
        names = ",".join(SYSCALLS)
        subprocess.run(["strace", "-f", "-qq", "-c", "-o", out, "-e", "trace=" + names, self.cli, "--ini", self.ini,
                        "run", name], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        counts = {}
        with open(out) as f:
            for line in f:
                parts = line.split()
                if len(parts) >= 5 and parts[-1].isidentifier() and parts[3].isdigit():
                    counts[parts[-1]] = int(parts[3])
        self.calls[name] = counts

    # -- paths ---------------------------------------------------------------------------------------------------
    def src(self, name):
        return os.path.join(self.base, "src-" + name)

    def series_dir(self, name):
        return self.ftp_root if name == "Fern" else os.path.join(self.base, "dest-" + name)

    # -- one run -------------------------------------------------------------------------------------------------
    def prepare(self, name, token):
        if name == "Fern" and self.server.proc.poll() is not None:
            # The test server ends itself after a few minutes; a long series of rounds starts it again.
            self.server = FtpServer(self.ftp_root)
            sections = read_ini(self.ini)
            sections["Fern"]["FTPPort"] = str(self.server.port)
            write_ini(self.ini, sections)
        src = self.src(name)
        if name == "Move" and sum(len(f) for _, _, f in os.walk(src)) < 20:
            make_tree(src, self.rng, 40)
        # The marker's size differs from run to run: an update takes a file of equal size and the same two-second
        # time stamp as unchanged.
        self.marker_size = getattr(self, "marker_size", 0) + 1
        with open(os.path.join(src, "marker.txt"), "w") as f:
            f.write(token.ljust(20) + "\n" + "." * self.marker_size)
        # A file that changes from run to run so updates have something to do.
        with open(os.path.join(src, "d0", "changing.txt"), "w") as f:
            f.write(token * self.rng.randint(1, 2000))

    def run(self, name, kill=None):
        """Runs the set; kill is None, ("time", seconds), ("syscall", names, k) or ("settings", k). Returns (exit code,
        output)."""
        command = [self.cli, "--ini", self.ini, "run", name]
        if kill and kill[0] == "syscall":
            command = ["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + kill[1],
                       "-e", "inject=%s:signal=KILL:when=%d" % (kill[1], kill[2])] + command
        elif kill and kill[0] == "settings":
            # The k-th write to Backup.ini itself: a settings write that is not atomic would be cut off there (an
            # atomic one writes a temporary file and renames it, so this kill never comes). The kill comes on entering
            # the call, so a truncation before it (O_TRUNC or ftruncate) has emptied the file by then; a kill on the
            # truncation itself would stop it before it did any harm.
            calls = "write,pwrite64,writev"
            command = ["strace", "-f", "-qq", "-o", "/dev/null", "-P", self.ini, "-e", "trace=" + calls,
                       "-e", "inject=%s:signal=KILL:when=%d" % (calls, kill[1])] + command
        started = time.monotonic()
        proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                start_new_session=True)
        timer = None
        if kill and kill[0] == "time":
            timer = threading.Timer(kill[1], lambda: os.killpg(proc.pid, signal.SIGKILL))
            timer.start()
        try:
            output, _ = proc.communicate(timeout=120)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            output, _ = proc.communicate()
            self.fault(name, "run did not end within 120 s")
        if timer:
            timer.cancel()
        self.durations.setdefault(name, time.monotonic() - started)
        code = proc.returncode
        if kill and kill[0] in ("syscall", "settings") and code == 0:
            code = 0  # the k-th call never came: the run simply finished
        elif kill and kill[0] in ("syscall", "settings"):
            code = -9
        return code, output.decode(errors="replace")

    def fault(self, name, text):
        self.faults.append("%s: %s" % (name, text))
        print("FAULT", name, text, flush=True)

    # -- checks --------------------------------------------------------------------------------------------------
    def check(self, name, ini_before, moved_check, pending=None):
        try:
            ini = read_ini(self.ini)
        except (Faults, UnicodeDecodeError) as e:
            self.fault(name, "Backup.ini does not parse: %s" % e)
            return
        for section, keys in ini_before.items():
            now = ini.get(section)
            if now is None:
                self.fault(name, "section [%s] lost" % section)
                continue
            for key, value in keys.items():
                if key not in now:
                    self.fault(name, "[%s] %s lost" % (section, key))
                elif now[key] != value and not run_key_changed(key, now[key]):
                    self.fault(name, "[%s] %s=%r, neither old nor new" % (section, key, now[key]))
        folder = self.series_dir(name)
        tokens = []
        for entry in sorted(os.listdir(folder)):
            match = SERIES.match(entry)
            path = os.path.join(folder, entry)
            if not match:
                if pending and entry.endswith(".zip#") and SERIES.match(entry[:-1]):
                    # An existence probe on the server cut off between its two renames; the next run puts it back.
                    tokens.append((int(entry[1:5]), archive_token(path), path))
                elif entry.startswith("B") and ".zip" in entry and not entry.endswith(".part"):
                    self.fault(name, "archive moved out of the series: %s" % entry)
                continue
            ok, text = unzip_ok(path)
            if not ok:
                self.fault(name, "%s fails unzip -t: %s" % (entry, text.strip()[:300]))
                continue
            tokens.append((int(match.group(1)), archive_token(path), path))
        done = self.finished[name]
        # Number 9999 is where the oldest waits while the series rotates; it is kept, but outside the order.
        present = [t for n, t, _ in sorted(tokens) if n != 9999]
        parked = [t for n, t, _ in tokens if n == 9999]
        # A run killed after its archive was in place made a member of the series like any other.
        if pending and pending in present and pending not in done:
            done.append(pending)
        if name != "Move":
            must = done[-(MAXCOUNT - 1):] if MAXCOUNT > 1 else []
            for token in must:
                if token not in present + parked:
                    self.fault(name, "archive of run %s lost (series %s)" % (token, present))
            order = [done.index(t) for t in present if t in done]
            if order != sorted(order):
                self.fault(name, "series out of order: %s" % present)
        if moved_check:
            self.check_moved(name, [p for _, _, p in tokens])

    def check_moved(self, name, archives):
        """Every source file that is gone must be in a tested archive, with its content."""
        stored = {}
        for path in archives:
            with zipfile.ZipFile(path) as z:
                for info in z.infolist():
                    if not info.is_dir():
                        stored.setdefault("/" + info.filename, []).append((path, info.filename))
        for path, content in self.sources_before.items():
            if os.path.exists(path):
                continue
            holders = stored.get(path, [])
            good = False
            for archive, entry in holders:
                with zipfile.ZipFile(archive) as z:
                    if z.read(entry) == content:
                        good = True
                        break
            if not good:
                self.fault(name, "source file gone but in no archive: %s" % path)

    def snapshot_sources(self, name):
        self.sources_before = {}
        for folder, _, files in os.walk(self.src(name)):
            for f in files:
                p = os.path.join(folder, f)
                with open(p, "rb") as h:
                    self.sources_before[p] = h.read()

    # -- rounds --------------------------------------------------------------------------------------------------
    def round(self, number, name):
        token = "run-%05d" % number
        self.prepare(name, token)
        if name == "Move":
            self.snapshot_sources(name)
        before = read_ini(self.ini)
        if SYSCALLS and number < len(self.sets):
            # Each set's first round aims at the write of Backup.ini, whose content the check then reads.
            kill = ("settings", 1)
        elif name in self.durations and (not SYSCALLS or self.rng.random() < 0.5):
            kill = ("time", self.rng.uniform(0.0, self.durations[name] * 0.95))
        else:
            group = self.rng.choice(SYSCALLS)
            calls = sum(self.calls.get(name, {}).get(c, 0) for c in group.split(","))
            kill = ("syscall", group, self.rng.randint(1, max(1, calls)))
        code, output = self.run(name, kill)
        killed_code = code
        if name == "Fern" and code != 0:
            # The server still carries out the commands it received before the program died.
            time.sleep(0.5)
        if code == 0:
            self.finished[name].append(token)
        elif code not in (-9, 1) and code != -signal.SIGKILL:
            self.fault(name, "killed run ended with %s: %s" % (code, output[-500:]))
        self.check(name, before, name == "Move", pending=token)

        token = "run-%05d-next" % number
        self.prepare(name, token)
        if name == "Move":
            self.snapshot_sources(name)
        before = read_ini(self.ini)
        code, output = self.run(name)
        if code != 0:
            self.fault(name, "run after the kill ended with %d:\n%s" % (code, output[-1500:]))
        else:
            self.finished[name].append(token)
            left = [f for f in os.listdir(self.tmp) if f.startswith("QuarvoZip-") or f == "QBackup.tmp"]
            if left:
                self.fault(name, "work files left in the temporary folder: %s" % left)
        self.check(name, before, name == "Move")
        return kill, killed_code

    def close(self):
        if self.server:
            self.server.stop()
        if self.keep or self.faults:
            print("files kept in", self.base)
        else:
            shutil.rmtree(self.base, ignore_errors=True)


# Stand-ins for the program in --self-test: each writes again the settings file given after --ini.
SETTINGS_WRITERS = {
    "in place": """
with open(ini, "wb") as f:
    f.write(data)
""",
    "truncate": """
with open(ini, "r+b") as f:
    f.truncate(0)
    f.write(data)
""",
    "atomic": """
with open(ini + ".new", "wb") as f:
    f.write(data)
os.replace(ini + ".new", ini)
""",
}


def self_test():
    if shutil.which("strace") is None:
        print("strace missing: skipped")
        return 77
    failed = []
    for kind, write in SETTINGS_WRITERS.items():
        folder = tempfile.mkdtemp(prefix="quarvo-crash-self-")
        writer = os.path.join(folder, "writer")
        with open(writer, "w") as f:
            f.write("#!/usr/bin/python3\nimport os, sys\nini = sys.argv[sys.argv.index('--ini') + 1]\n"
                    "data = open(ini, 'rb').read()\n" + write)
        os.chmod(writer, 0o755)
        h = Harness(argparse.Namespace(cli=writer, seed=1, sets=["Daten"], keep=False))
        try:
            before = read_ini(h.ini)
            h.run("Daten", ("settings", 1))
            h.check("Daten", before, False)
        finally:
            reported = bool(h.faults)
            h.faults = []  # expected ones; nothing to keep
            h.close()
            shutil.rmtree(folder, ignore_errors=True)
        print("%-8s settings write: %s" % (kind, "reported" if reported else "not reported"), flush=True)
        if reported != (kind != "atomic"):
            failed.append(kind)
    if failed:
        print("the settings kill judged wrongly: %s" % ", ".join(failed))
        return 1
    print("the settings kill tells an in-place write from an atomic one")
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    parser = argparse.ArgumentParser()
    parser.add_argument("cli")
    parser.add_argument("--kills", type=int, default=200)
    parser.add_argument("--seed", type=int, default=int(time.time()))
    parser.add_argument("--sets", default="Daten,Update,Move,Fern")
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    args.sets = args.sets.split(",")
    if shutil.which("strace") is None:
        SYSCALLS.clear()
    print("seed", args.seed, flush=True)
    h = Harness(args)
    try:
        # A first clean run of every set gives the time scale of the random kills.
        for name in h.sets:
            h.prepare(name, "run-first-" + name)
            code, output = h.run(name)
            if code != 0:
                h.fault(name, "first run ended with %d:\n%s" % (code, output[-1500:]))
            h.finished[name].append("run-first-" + name)
            if SYSCALLS:
                h.prepare(name, "run-count-" + name)
                h.count_calls(name)
                h.finished[name].append("run-count-" + name)
        kills = 0
        number = 0
        # Rounds go on until the asked number of runs was really killed (a kill may come after the run ended).
        while kills < args.kills and number < 3 * args.kills:
            name = h.sets[number % len(h.sets)]
            kill, code = h.round(number, name)
            number += 1
            kills += code != 0
            print("round %3d, kill %3d %-6s %-40s %s" % (number, kills, name, kill,
                                                        "finished" if code == 0 else "killed"), flush=True)
    finally:
        h.close()
    if h.faults:
        print("%d faults" % len(h.faults))
        return 1
    print("%d kills in %d rounds, nothing lost" % (kills, number))
    return 0


if __name__ == "__main__":
    sys.exit(main())
