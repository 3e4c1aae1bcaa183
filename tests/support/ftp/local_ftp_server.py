"""A small FTP server for the tests, on 127.0.0.1 at a free port.

Reads its configuration as one JSON object from stdin (so the password is on no command line):
  root       folder served to the user (read-only)
  control    folder for the behaviour file, the command log and the TLS certificate
  user, password
  tls        "none", "offered" (AUTH TLS allowed) or "required" (control and data)
Prints "PORT <n>" on stdout once it listens.

Misbehaviour is read from <control>/behaviour.json at every new connection and every command,
so a test can change it while the server runs:
  rate_bytes_per_second  throttle every data transfer
  drop_after_bytes       after so many bytes of a transfer, close data and control connection
  stall_after_bytes      after so many bytes, stop sending but keep the connections open
  lie_size               SIZE answers this number instead of the real size
  silent                 accept connections but never greet
  only_path              when set, the transfer and SIZE misbehaviour touch only the file whose
                         path (relative to the root, "/" separated) is this one
  close_after_login      answer a good login, then close the control connection
Every command except the password is appended to <control>/commands.log; with "log_passwords"
in the configuration the PASS lines are logged too, so a test can show that none arrived.
"""

import json
import os
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer

try:
    from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler
except ImportError:  # no pyOpenSSL: TLS is not available
    TLS_DTPHandler = TLS_FTPHandler = None


def make_certificate(folder):
    import datetime
    import ipaddress

    from cryptography import x509
    from cryptography.hazmat.primitives import hashes, serialization
    from cryptography.hazmat.primitives.asymmetric import ec
    from cryptography.x509.oid import NameOID

    key = ec.generate_private_key(ec.SECP256R1())
    name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "127.0.0.1")])
    now = datetime.datetime.utcnow()
    cert = (
        x509.CertificateBuilder()
        .subject_name(name)
        .issuer_name(name)
        .public_key(key.public_key())
        .serial_number(x509.random_serial_number())
        .not_valid_before(now - datetime.timedelta(days=1))
        .not_valid_after(now + datetime.timedelta(days=30))
        .add_extension(
            x509.SubjectAlternativeName([x509.IPAddress(ipaddress.ip_address("127.0.0.1"))]),
            critical=False)
        .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
        .sign(key, hashes.SHA256())
    )
    cert_file = os.path.join(folder, "cert.pem")
    key_file = os.path.join(folder, "key.pem")
    with open(cert_file, "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.PEM))
    with open(key_file, "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM,
                                  serialization.PrivateFormat.TraditionalOpenSSL,
                                  serialization.NoEncryption()))
    return cert_file, key_file


class Misbehaviour:
    """Mixed into a data handler: throttles, cuts or stalls a transfer."""

    def use_sendfile(self):
        return False

    def _pause(self, seconds):
        if getattr(self, "_paused", False):
            return
        self._paused = True
        self.del_channel()

        def resume():
            self._paused = False
            if self.connected:
                self.add_channel(events=self.ioloop.WRITE)

        self.ioloop.call_later(seconds, resume, _errback=self.handle_error)

    def send(self, data):
        if not self.cmd_channel.targets(getattr(self.cmd_channel, "retr_path", None)):
            return super().send(data)
        b = self.cmd_channel.behaviour
        drop = b.get("drop_after_bytes", -1)
        stall = b.get("stall_after_bytes", -1)
        limits = [v for v in (drop, stall) if v is not None and v >= 0]
        if limits:
            remaining = min(limits) - self.tot_bytes_sent
            if remaining <= 0:
                if drop is not None and 0 <= drop <= self.tot_bytes_sent:
                    self.cmd_channel.close()
                    self.close()
                    return 0
                if not getattr(self, "_stalled", False):
                    self._stalled = True
                    self.del_channel()
                return 0
            data = data[:remaining]
        rate = b.get("rate_bytes_per_second", 0) or 0
        if rate > 0:
            now = time.monotonic()
            if not hasattr(self, "_rate_start"):
                self._rate_start = now
            allowed = int(rate * (now - self._rate_start)) + 16384 - self.tot_bytes_sent
            if allowed <= 0:
                self._pause(0.02)
                return 0
            data = data[:allowed]
        return super().send(data)


class PlainDtp(Misbehaviour, DTPHandler):
    pass


if TLS_DTPHandler is not None:
    class TlsDtpBase(TLS_DTPHandler):
        def readable(self):
            # The data channel's handshake comes before the transfer starts; the base class
            # would close the channel as idle.
            if self._ssl_accepting or self._ssl_want_read:
                return True
            return super().readable()

    class TlsDtp(Misbehaviour, TlsDtpBase):
        pass


def make_handler(base, control, log_passwords=False):
    behaviour_file = os.path.join(control, "behaviour.json")
    log_file = os.path.join(control, "commands.log")

    class Handler(base):
        auth_failed_timeout = 0.1
        behaviour = {}
        _behaviour_mtime = None

        def reload_behaviour(self):
            try:
                st = os.stat(behaviour_file)
                # Each change is a new file renamed into place: a new inode even within one tick.
                mtime = (st.st_ino, st.st_mtime_ns, st.st_size)
            except OSError:
                mtime = None
            if mtime != self._behaviour_mtime or not hasattr(self, "_selected"):
                self._behaviour_mtime = mtime
                self.behaviour = {}
                if mtime is not None:
                    try:
                        with open(behaviour_file) as f:
                            self.behaviour = json.load(f)
                    except (OSError, ValueError):
                        pass
            self._selected = True
            b = self.behaviour
            misbehaves = (b.get("rate_bytes_per_second") or 0) > 0 or any(
                (b.get(k) if b.get(k) is not None else -1) >= 0
                for k in ("drop_after_bytes", "stall_after_bytes"))
            if TLS_FTPHandler is not None and issubclass(base, TLS_FTPHandler):
                self.dtp_handler = TlsDtp if misbehaves else TlsDtpBase
            else:
                self.dtp_handler = PlainDtp if misbehaves else DTPHandler

        def handle(self):
            self.reload_behaviour()
            if self.behaviour.get("silent"):
                self.on_connect()
                return
            super().handle()

        def pre_process_command(self, line, cmd, arg):
            self.reload_behaviour()
            if cmd != "PASS" or log_passwords:
                with open(log_file, "a") as f:
                    f.write(line + "\n")
            return super().pre_process_command(line, cmd, arg)

        def targets(self, path):
            """True when the misbehaviour applies to the file at `path` (a real path)."""
            only = self.behaviour.get("only_path")
            if not only:
                return True
            if path is None:
                return False
            wanted = os.path.realpath(os.path.join(self.authorizer.get_home_dir(self.username),
                                                   only.lstrip("/")))
            return os.path.realpath(path) == wanted

        def ftp_PASS(self, line):
            result = super().ftp_PASS(line)
            if self.behaviour.get("close_after_login") and self.authenticated:
                self.close_when_done()
            return result

        def ftp_RETR(self, file):
            self.retr_path = file
            return super().ftp_RETR(file)

        def ftp_SIZE(self, path):
            lie = self.behaviour.get("lie_size", -1)
            if (lie is not None and lie >= 0 and self.fs.isfile(self.fs.realpath(path))
                    and self.targets(path)):
                self.respond("213 %d" % lie)
                return
            return super().ftp_SIZE(path)

    return Handler


def exit_with_parent():
    """Ends the server when the test that started it is gone, even after a crash."""
    import threading

    parent = os.getppid()

    def watch():
        while True:
            time.sleep(0.5)
            if os.getppid() != parent:
                os._exit(0)

    threading.Thread(target=watch, daemon=True).start()


def main():
    exit_with_parent()
    config = json.loads(sys.stdin.readline())
    control = config["control"]
    authorizer = DummyAuthorizer()
    authorizer.add_user(config["user"], config["password"], config["root"], perm="elr")
    if config.get("anonymous", False):
        authorizer.add_anonymous(config["root"], perm="elr")

    tls = config.get("tls", "none")
    if tls != "none":
        if TLS_FTPHandler is None:
            print("ERROR no TLS support", flush=True)
            return 2
        cert_file, key_file = make_certificate(control)
        base = type("TlsBase", (TLS_FTPHandler,), {
            "certfile": cert_file,
            "keyfile": key_file,
            "tls_control_required": tls == "required",
            "tls_data_required": tls == "required",
            "ssl_context": None,
        })
    else:
        base = FTPHandler
    handler = make_handler(base, control, config.get("log_passwords", False))
    handler.authorizer = authorizer
    handler.banner = "test server ready."
    handler.permit_foreign_addresses = False

    import logging
    logging.basicConfig(level=logging.CRITICAL)

    server = FTPServer(("127.0.0.1", 0), handler)
    print("PORT %d" % server.socket.getsockname()[1], flush=True)
    server.serve_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main())
