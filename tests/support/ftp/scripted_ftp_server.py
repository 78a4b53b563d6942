"""Scripted FTP peer for replies a real server rarely gives.

Usage: scripted_ftp_server.py SCRIPT.json
The script is a list of steps, run in order on one control connection:
  {"send": "220 hello"}                 send reply lines (several separated by "\n")
  {"expect": "USER bob", "reply": "331 x"}
                                        read one command, record it, send the reply (if any)
  optional keys of an expect step:
    "pasv": "paren" | "bare"            reply 227 with a fresh data port, in parentheses or after the last blank
    "port": true                        remember the PORT address for the next data connection (reply given)
    "data": "text"                      after the reply open the data connection, send text, close it
    "upload": true                      after the reply open the data connection and read until it closes
    "hold": true                        after the reply open the data connection and leave it open
    "drop": "text"                      after the reply open the data connection, send text, reset it
    "then": "226 done"                  reply lines sent after the data phase
  {"close_data": true}                  close a held data connection
  {"encoding": "cp1252"}                code page of commands, replies and data from here on (UTF-8 until then)
  {"silent": true}                      read one command, record it, never answer; wait until the client leaves
  {"hangup": true}                      read one command, record it, close the control connection
Every command received is printed as "CMD <line>" and, in hexadecimal, as "RAW <bytes>", an upload as
"DATA <bytes>". Prints "PORT <n>" at start.
The server ends when the script is done and the client has closed, or after 60 seconds.
"""
import json
import os
import socket
import struct
import sys
import threading


def main():
    sys.stdout.reconfigure(encoding="utf-8")
    with open(sys.argv[1], encoding="utf-8") as f:
        steps = json.load(f)
    threading.Timer(60, lambda: os._exit(3)).start()
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    print("PORT %d" % listener.getsockname()[1], flush=True)
    conn, _ = listener.accept()
    reader = conn.makefile("rb")
    data_listener = None
    port_address = None
    held = None
    encoding = ["utf-8"]

    def send(text):
        for line in text.split("\n"):
            conn.sendall(line.encode(encoding[0]) + b"\r\n")

    def read_command():
        line = reader.readline()
        if not line:
            print("EOF", flush=True)
            os._exit(0)
        line = line.rstrip(b"\r\n")
        text = line.decode(encoding[0], errors="replace")
        print("CMD " + text, flush=True)
        print("RAW " + line.hex(), flush=True)
        return text

    def open_data():
        if data_listener is not None:
            data_listener.settimeout(10)
            sock, _ = data_listener.accept()
            return sock
        sock = socket.create_connection(port_address, timeout=10)
        return sock

    for step in steps:
        if "send" in step:
            send(step["send"])
            continue
        if "encoding" in step:
            encoding[0] = step["encoding"]
            continue
        if step.get("close_data"):
            if held is not None:
                held.close()
                held = None
            continue
        command = read_command()
        if step.get("silent"):
            while reader.readline():
                pass
            print("EOF", flush=True)
            os._exit(0)
        if step.get("hangup"):
            conn.close()
            os._exit(0)
        if "pasv" in step:
            data_listener = socket.socket()
            data_listener.bind(("127.0.0.1", 0))
            data_listener.listen(1)
            port = data_listener.getsockname()[1]
            numbers = "127,0,0,1,%d,%d" % (port >> 8, port & 255)
            if step["pasv"] == "paren":
                send("227 Entering Passive Mode (%s)." % numbers)
            else:
                send("227 Entering Passive Mode %s" % numbers)
            continue
        if step.get("port"):
            parts = command.split(" ", 1)[1].split(",")
            port_address = (".".join(parts[:4]), int(parts[4]) * 256 + int(parts[5]))
            data_listener = None
        if "reply" in step:
            send(step["reply"])
        if "data" in step:
            sock = open_data()
            sock.sendall(step["data"].encode(encoding[0]))
            sock.close()
        if step.get("upload"):
            sock = open_data()
            total = 0
            while True:
                chunk = sock.recv(65536)
                if not chunk:
                    break
                total += len(chunk)
            sock.close()
            print("DATA %d" % total, flush=True)
        if step.get("hold"):
            held = open_data()
        if "drop" in step:
            sock = open_data()
            sock.sendall(step["drop"].encode(encoding[0]))
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            sock.close()
        if "then" in step:
            send(step["then"])

    # Script done: record whatever the client still sends until it leaves.
    while True:
        read_command()


if __name__ == "__main__":
    main()
