"""Real FTP server for the tests: pyftpdlib on 127.0.0.1, a free port, one account.

Usage: pyftpd_server.py ROOT USER PASSWORD [PERMISSIONS]
PERMISSIONS are pyftpdlib's letters (default "elradfmwMT": everything); leave out "w" to refuse STOR, "f" to refuse
RNFR.
Prints "PORT <n>" once it listens. Ends when its standard input closes, on SIGTERM, or after 300 seconds.
"""
import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    root, user, password = sys.argv[1:4]
    permissions = sys.argv[4] if len(sys.argv) > 4 else "elradfmwMT"
    logging.basicConfig(level=logging.ERROR)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm=permissions)

    class Handler(FTPHandler):
        pass

    serve(Handler, authorizer)


def serve(handler, authorizer):
    """Serves on a free port of 127.0.0.1 until standard input closes; shared with the TLS server."""
    handler.authorizer = authorizer
    handler.use_sendfile = False
    handler.auth_failed_timeout = 0
    handler.banner = "pyftpdlib ready."

    server = FTPServer(("127.0.0.1", 0), handler)
    print("PORT %d" % server.address[1], flush=True)

    def stop_on_eof():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=stop_on_eof, daemon=True).start()
    threading.Timer(300, lambda: os._exit(3)).start()
    server.serve_forever(timeout=0.2)

if __name__ == "__main__":
    main()
