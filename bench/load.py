#!/usr/bin/python3
"""Load figures: a settings file with many sets and a source tree with many (mostly empty) files.

Usage: bench/load.py CLI [--sets 1000] [--files 1000000] [--folder DIR]
Prints wall time and peak memory of:
  - "sets" over the settings file: every set read and its next backup time computed, as the timer pass does;
  - "run" of one set over the tree: collection, compression, test, log.
Not part of the test suite; the figures go into bench/README-load.md by hand.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "reliability"))
from crash_consistency import write_ini  # noqa: E402

INTERVAL = "28" + "00" * 40  # 40-byte block: an empty daily schedule is enough for the computation


def measure(command):
    started = time.monotonic()
    result = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    elapsed = time.monotonic() - started
    rss = re.findall(rb"^(\d+)$", result.stderr, re.M)
    return result.returncode, elapsed, int(rss[-1]) // 1024 if rss else -1, result.stdout


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cli")
    parser.add_argument("--sets", type=int, default=1000)
    parser.add_argument("--files", type=int, default=1000000)
    parser.add_argument("--folder", default=None, help="where to generate (default: a new temporary folder)")
    args = parser.parse_args()
    base = tempfile.mkdtemp(prefix="quarvo-load-", dir=args.folder)
    try:
        src = os.path.join(base, "src")
        dest = os.path.join(base, "dest")
        tmp = os.path.join(base, "tmp")
        os.makedirs(dest)
        os.makedirs(tmp)
        started = time.monotonic()
        per_folder = 1000
        for i in range(args.files):
            if i % per_folder == 0:
                folder = os.path.join(src, "d%04d" % (i // per_folder))
                os.makedirs(folder)
            with open(os.path.join(folder, "f%04d.txt" % (i % per_folder)), "wb") as f:
                if i % 100 == 0:
                    f.write(b"Quarvo " * 100)
        print("tree of %d files generated in %.1f s" % (args.files, time.monotonic() - started))

        sections = {}
        for n in range(args.sets):
            sections["Satz %04d" % n] = {"SRCDIRS": src + "/|", "DESTDIR": dest, "MAXCOUNT": "3", "SubDirs": "1",
                                         "LASTBACKUP": "05.01.2009 14:30:00"}
        sections["_$$Globalsection%"] = {"TempDIR": tmp, "LogDetail": "1"}
        ini = os.path.join(base, "Backup.ini")
        write_ini(ini, sections)
        print("settings file of %d sets: %d bytes" % (args.sets, os.path.getsize(ini)))

        code, elapsed, rss, _ = measure([args.cli, "--ini", ini, "sets"])
        print("sets (every set read, next backup time): exit %d, %.2f s, %d MB peak" % (code, elapsed, rss))
        code, elapsed, rss, out = measure([args.cli, "--ini", ini, "run", "Satz 0000"])
        print("run over %d files: exit %d, %.1f s, %d MB peak, archive %d MB" %
              (args.files, code, elapsed, rss, os.path.getsize(os.path.join(dest, "B0000.zip")) // 2**20
               if os.path.exists(os.path.join(dest, "B0000.zip")) else -1))
        if code not in (0, 1):
            print(out.decode(errors="replace")[-2000:])
    finally:
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
