"""FTP server over TLS for the tests: pyftpdlib's TLS handler on 127.0.0.1, a free port, one account.

Usage: pyftpd_tls_server.py ROOT USER PASSWORD CERTFILE LOGFILE [KEEP]
CERTFILE holds certificate and key (PEM); "-" serves plain FTP only, which refuses AUTH TLS. With KEEP, every
stored file keeps only its first KEEP bytes, as on a server that lost the end of an upload yet reported it complete.
TLS is required on the control and every data connection, and a data connection must resume the control
connection's TLS session (as vsftpd's require_ssl_reuse demands). LOGFILE receives one line per command (its name
only) and "REUSED" or "NEW SESSION" per secured data connection.
Prints "PORT <n>" once it listens. Ends when its standard input closes, on SIGTERM, or after 300 seconds.
"""
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler

from pyftpd_server import serve


def main():
    root, user, password, certfile, logfile = sys.argv[1:6]
    keep = int(sys.argv[6]) if len(sys.argv) > 6 else -1
    logging.basicConfig(level=logging.ERROR)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    log = open(logfile, "a", buffering=1)

    if certfile == "-":
        class Handler(FTPHandler):
            def pre_process_command(self, line, cmd, arg):
                log.write(cmd + "\n")
                super().pre_process_command(line, cmd, arg)
    else:
        from OpenSSL import SSL
        from OpenSSL.SSL import _lib
        from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

        class DataHandler(TLS_DTPHandler):
            def handle_read_event(self):
                # pyftpdlib reads one TLS record per readiness of the socket; records OpenSSL already holds would be
                # lost when the client closes right after its last bytes. So it reads on while that brings bytes.
                while True:
                    before = self.tot_bytes_received
                    super().handle_read_event()
                    if (not self.receive or not self._ssl_established or self.transfer_finished
                            or not isinstance(self.socket, SSL.Connection) or self.tot_bytes_received == before):
                        break

            def handle_ssl_established(self):
                if _lib.SSL_session_reused(self.socket._ssl):
                    log.write("REUSED\n")
                    super().handle_ssl_established()
                    return
                log.write("NEW SESSION\n")
                self.cmd_channel.respond("522 SSL connection failed: session reuse required")
                self.close()

        class Handler(TLS_FTPHandler):
            def pre_process_command(self, line, cmd, arg):
                log.write(cmd + "\n")
                super().pre_process_command(line, cmd, arg)

            def on_file_received(self, file):
                # Called before the next command is read, so SIZE already sees what was kept.
                if keep >= 0:
                    os.truncate(file, keep)

        Handler.certfile = certfile
        Handler.tls_control_required = True
        Handler.tls_data_required = True
        Handler.dtp_handler = DataHandler

    serve(Handler, authorizer)


if __name__ == "__main__":
    main()
