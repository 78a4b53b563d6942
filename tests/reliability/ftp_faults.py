#!/usr/bin/python3
"""Console runs of an FTP set through a proxy that breaks the connection on purpose; checks that nothing is lost.

Usage: ftp_faults.py CLI [--rounds N] [--seed S]
The proxy on 127.0.0.1 sits between the program and a pyftpdlib server started here. In each round it does one of:
  - drops the control connection after the k-th command (before the rotation, between its renames, during STOR, ...);
  - drops the data connection of the upload after a random number of bytes;
  - answers STOR with "452 Insufficient storage space" (a full server disk);
  - stops answering after the k-th command (a silent server; the program's reply time-out ends the run).
After each round: the run failed with an error message, or succeeded; every archive of the remote series passes
"unzip -t"; the archives of the last MAXCOUNT-1 finished runs are still there, in order; then a run without a fault
must succeed. Exit status 0 when every round held, 1 otherwise.
"""
import argparse
import os
import random
import re
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from crash_consistency import FtpServer, archive_token, make_tree, unzip_ok, write_ini  # noqa: E402

SERIES = re.compile(r"^B(\d{4})\.zip$")
MAXCOUNT = 3


class FaultProxy:
    """Forwards one FTP session at a time, with the fault set in .fault."""

    def __init__(self, server_port):
        self.server_port = server_port
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(4)
        self.port = self.listener.getsockname()[1]
        self.fault = None
        self.commands = []
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            client, _ = self.listener.accept()
            threading.Thread(target=self.session, args=(client,), daemon=True).start()

    def session(self, client):
        server = socket.create_connection(("127.0.0.1", self.server_port))
        fault = self.fault
        count = 0
        silent = False
        buffer = b""
        try:
            while True:
                ready, _, _ = select.select([client, server], [], [], 60)
                if not ready:
                    return
                if server in ready:
                    data = server.recv(65536)
                    if not data:
                        return
                    if not silent:
                        client.sendall(self.rewrite_pasv(data, fault))
                if client in ready:
                    data = client.recv(65536)
                    if not data:
                        return
                    buffer += data
                    while b"\r\n" in buffer:
                        line, buffer = buffer.split(b"\r\n", 1)
                        count += 1
                        command = line.decode(errors="replace")
                        self.commands.append(command)
                        if fault and fault[0] == "drop-control" and count == fault[1]:
                            return
                        if fault and fault[0] == "silent" and count == fault[1]:
                            silent = True
                        if fault and fault[0] == "452" and command.startswith("STOR"):
                            client.sendall(b"452 Insufficient storage space.\r\n")
                            continue
                        if not silent:
                            server.sendall(line + b"\r\n")
        except OSError:
            return
        finally:
            client.close()
            server.close()

    def rewrite_pasv(self, data, fault):
        """With a data fault, passive data connections run through a relay that cuts the upload short."""
        if not fault or fault[0] != "drop-data":
            return data
        match = re.search(rb"227 [^(]*\((\d+),(\d+),(\d+),(\d+),(\d+),(\d+)\)", data)
        if not match:
            return data
        target = (".".join(x.decode() for x in match.groups()[:4]),
                  int(match.group(5)) * 256 + int(match.group(6)))
        relay = socket.socket()
        relay.bind(("127.0.0.1", 0))
        relay.listen(1)
        port = relay.getsockname()[1]
        threading.Thread(target=self.relay, args=(relay, target, fault[1]), daemon=True).start()
        text = "227 Entering Passive Mode (127,0,0,1,%d,%d).\r\n" % (port >> 8, port & 255)
        return data[:match.start()] + text.encode() + data[match.end():].lstrip(b".\r\n")

    def relay(self, relay, target, limit):
        relay.settimeout(30)
        try:
            client, _ = relay.accept()
        except OSError:
            return
        relay.close()
        server = socket.create_connection(target)
        passed = 0
        try:
            while True:
                data = client.recv(65536)
                if not data:
                    break
                if passed + len(data) >= limit:
                    server.sendall(data[:max(0, limit - passed)])
                    # A hard cut: reset both sides.
                    client.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
                    break
                server.sendall(data)
                passed += len(data)
        except OSError:
            pass
        finally:
            client.close()
            server.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cli")
    parser.add_argument("--rounds", type=int, default=24)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--silent", action="store_true", help="end with a round against a silent server")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    base = tempfile.mkdtemp(prefix="quarvo-ftpfault-")
    cli = os.path.join(base, "quarvo-backup-cli")
    shutil.copy2(args.cli, cli)
    root = os.path.join(base, "ftp")
    src = os.path.join(base, "src")
    tmp = os.path.join(base, "tmp")
    os.makedirs(root)
    os.makedirs(tmp)
    make_tree(src, rng, 30)
    server = FtpServer(root)
    proxy = FaultProxy(server.port)
    ini = os.path.join(base, "Backup.ini")
    write_ini(ini, {"Fern": {"SRCDIRS": src + "/|", "MAXCOUNT": str(MAXCOUNT), "SubDirs": "1", "FTP": "1",
                             "FTPHost": "127.0.0.1", "FTPPort": str(proxy.port), "FTPUser": "backup",
                             "FTPPassive": "1", "Compression": "1"},
                    "_$$Globalsection%": {"TempDIR": tmp, "LogDetail": "2"}})
    subprocess.run([cli, "--ini", ini, "password", "Fern", "--key", "FTPPassword"], input=b"geheim\n",
                   stdout=subprocess.DEVNULL, check=True)
    finished = []
    faults = []
    counter = [0]

    def run(token):
        counter[0] += 1
        with open(os.path.join(src, "marker.txt"), "w") as f:
            f.write(token.ljust(20) + "\n" + "." * counter[0])
        result = subprocess.run([cli, "--ini", ini, "run", "Fern"], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=400)
        return result.returncode, result.stdout.decode(errors="replace"), result.stderr.decode(errors="replace")

    def check(label, cut_off=False):
        present = []
        for name in sorted(os.listdir(root)):
            m = SERIES.match(name)
            if cut_off and name.endswith(".zip#") and SERIES.match(name[:-1]):
                # An existence probe cut off between its renames; the next run puts the archive back.
                present.append(archive_token(os.path.join(root, name)))
                continue
            if not m:
                if not name.endswith(".part"):
                    faults.append("%s: stray file on the server: %s" % (label, name))
                continue
            path = os.path.join(root, name)
            if not unzip_ok(path)[0]:
                faults.append("%s: %s fails unzip -t" % (label, name))
                continue
            if int(m.group(1)) != 9999:
                present.append(archive_token(path))
        for token in finished[-(MAXCOUNT - 1):]:
            if token not in present:
                faults.append("%s: archive of %s lost (series %s)" % (label, token, present))
        order = [finished.index(t) for t in present if t in finished]
        if order != sorted(order):
            faults.append("%s: series out of order %s" % (label, present))

    # Clean runs: the series is full, and the number of commands of one session is known.
    for i in range(MAXCOUNT):
        proxy.fault = None
        proxy.commands = []
        code, out, err = run("clean-%d" % i)
        if code != 0:
            print("clean run failed:", err, out[-500:])
            return 1
        finished.append("clean-%d" % i)
    session = len(proxy.commands)
    size = os.path.getsize(os.path.join(root, "B0002.zip"))

    # A silent server costs the whole reply time-out (two minutes), so only the last round is one.
    kinds = ["drop-control", "drop-data", "452"]
    for number in range(args.rounds):
        kind = "silent" if args.silent and number == args.rounds - 1 else kinds[number % len(kinds)]
        if kind == "drop-data":
            fault = (kind, rng.randint(1, max(1, size - 1)))
        elif kind == "452":
            fault = (kind,)
        else:
            fault = (kind, rng.randint(1, session))
        proxy.fault = fault
        proxy.commands = []
        token = "fault-%03d" % number
        code, out, err = run(token)
        fault_message = (err.strip().splitlines() or ["(finished)"])
        fault_message = " ".join(fault_message)[:120]
        label = "round %d %s" % (number + 1, fault)
        if code == 0:
            finished.append(token)
        else:
            message = err.strip().splitlines()
            if code != 2 or not message or not message[0].startswith("Fehler: "):
                faults.append("%s: ended with %d without an error message: %s" % (label, code, err))
        left = [f for f in os.listdir(tmp) if f.startswith("QuarvoZip-")]
        if left:
            faults.append("%s: work files left: %s" % (label, left))
        present = [archive_token(os.path.join(root, n)) for n in os.listdir(root) if SERIES.match(n)]
        if token in present and token not in finished:
            finished.append(token)
        check(label, cut_off=True)
        proxy.fault = None
        code, out, err = run(token + "-next")
        if code != 0:
            faults.append("%s: the next run failed (%d): %s" % (label, code, err))
        else:
            finished.append(token + "-next")
        check(label + ", next run")
        print("%-40s %s; next run %s" % (label, fault_message, "ok" if code == 0 else "FAILED"), flush=True)
    server.stop()
    for f in faults:
        print("FAULT", f)
    if faults:
        print("files kept in", base)
        return 1
    shutil.rmtree(base, ignore_errors=True)
    print("%d rounds, nothing lost" % args.rounds)
    return 0


if __name__ == "__main__":
    sys.exit(main())
