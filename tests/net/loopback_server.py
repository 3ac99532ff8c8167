"""Loopback HTTP server for the network tests.

Usage: loopback_server.py LOG_FILE PICTURE_FILE [CERTIFICATE_FILE KEY_FILE]

Listens on 127.0.0.1 on a free port and prints that port as its first line; given a
certificate and its key, it speaks HTTPS. Every request is appended to LOG_FILE as one JSON line
{"path": ..., "headers": {...}} before it is answered, so a test sees what reached the server
(and what did not).

Paths:
  /page               200, a small HTML page
  /upper              200, a page whose tags are capitals
  /empty              200, no body
  /chain/N/C          N > 0: status C to /chain/N-1/C (absolute); N = 0: 200 "end of chain"
  /dir/relative       302 to "../page" (relative)
  /same               301 to this address with other letter case
  /loop/a, /loop/b    302 to each other
  /to-file            302 to a file:// address
  /no-location        302 without a Location header
  /missing            404 with a body
  /stall              sleeps 4 seconds, then 200
  /origin-login       401 with WWW-Authenticate, a page of the server's own
  /proxy-login        407
  /picture            200, the bytes of PICTURE_FILE
  /to-picture         302 to /picture
  /local-image        200, a page naming a local file as its image (the path is the query)
  /scripted/...       the answer the test last set (LoopbackServer::setScriptedAnswer): the
                      file scripted.json beside LOG_FILE, {"status": N, "body": TEXT}; 404
                      while there is none
  /text?T             200, the query T percent-decoded as the body (a banner feed, say)
  /big/N...           200, N bytes: an XML declaration, then lines of English words; whatever
                      follows N in the path is ignored, so a service address may end in "/big/N/"
  /line/N[/L]         200, N bytes without a blank (letters and digits): one line with no line
                      end, or lines of L bytes, each ending in a line end
  /latin1/N           200, N bytes of lines of French words in Latin-1 (not UTF-8)
  /html/N[/fragment]  200, N bytes: "<html><body>" and lines of paragraphs; with "/fragment",
                      the paragraphs only
  /gzip/N...          the same N bytes gzip-compressed (Content-Encoding: gzip), compressed
                      while they are sent, so a huge N costs the server little
  /endless            200 without a length, filler until the client goes; then one more log
                      line {"path": "/endless", "sent": bytes written}
  anything else       200, "path:" and the path as requested
"""

import http.server
import json
import os
import sys
import threading
import time
import ssl
import urllib.parse
import zlib

log_path = sys.argv[1]
scheme = "https" if len(sys.argv) > 4 else "http"
scripted_path = os.path.join(os.path.dirname(log_path), "scripted.json")
picture_path = sys.argv[2]
log_lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log(self, entry):
        with log_lock, open(log_path, "a", encoding="utf-8") as log:
            log.write(json.dumps(entry) + "\n")

    @staticmethod
    def filler(size):
        """N bytes, an XML declaration and then lines of words, in blocks of 64 KiB."""
        return Handler.lines_of(b"the quick brown fox jumps over the lazy dog\n", size, b'<?xml version="1.0"?>\n')

    @staticmethod
    def lines_of(line, size, head=b""):
        """N bytes: the head, then the line over and over, in blocks of about 64 KiB."""
        head = head[:size]
        yield head
        left = size - len(head)
        block = line * (65536 // len(line))
        while left > 0:
            yield block[:left]
            left -= min(left, len(block))

    @staticmethod
    def long_lines(size, length=None):
        """N bytes without a blank, one line or lines of the length given, in blocks of 64 KiB."""
        unit = b"abcdefghijklmnopqrstuvwxyz0123456789"
        if length:
            line = (unit * (length // len(unit) + 1))[:length - 1] + b"\n"
            block = line * max(1, 65536 // length)
        else:
            block = unit * (65536 // len(unit))
        left = size
        while left > 0:
            yield block[:left]
            left -= min(left, len(block))

    def send_plain(self, size, blocks=None):
        self.send_response(200)
        self.send_header("Content-Length", str(size))
        self.end_headers()
        try:
            for block in (blocks or self.filler)(size):
                self.wfile.write(block)
        except OSError:
            self.close_connection = True

    def send_gzip(self, size):
        self.send_response(200)
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        packer = zlib.compressobj(9, zlib.DEFLATED, 31)
        try:
            for block in self.filler(size):
                self.send_chunk(packer.compress(block))
            self.send_chunk(packer.flush())
            self.wfile.write(b"0\r\n\r\n")
        except OSError:
            self.close_connection = True

    def send_chunk(self, data):
        if data:
            self.wfile.write(b"%x\r\n%s\r\n" % (len(data), data))

    def send_endless(self):
        self.send_response(200)
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        sent = 0
        block = b"the quick brown fox jumps over the lazy dog\n" * 1489
        try:
            while True:
                self.wfile.write(block)
                sent += len(block)
        except OSError:
            pass
        self.log({"path": "/endless", "sent": sent})

    def redirect(self, status, location):
        headers = [] if location is None else [("Location", location)]
        self.answer(status, b"moved", headers)

    def do_GET(self):
        self.log({"path": self.path, "headers": dict(self.headers.items())})
        base = scheme + "://" + self.headers.get("Host", "")
        path = self.path
        if path == "/page":
            self.answer(200, b"<p>hello page</p>", [("Content-Type", "text/html")])
        elif path == "/upper":
            self.answer(200, b"<HTML><BODY>upper page</BODY></HTML>")
        elif path == "/empty":
            self.answer(200)
        elif path.startswith("/chain/"):
            _, _, count, code = path.split("/")
            if int(count) > 0:
                self.redirect(int(code), "%s/chain/%d/%s" % (base, int(count) - 1, code))
            else:
                self.answer(200, b"end of chain")
        elif path == "/dir/relative":
            self.redirect(302, "../page")
        elif path == "/same":
            self.redirect(301, base.upper() + "/SAME")
        elif path == "/loop/a":
            self.redirect(302, base + "/loop/b")
        elif path == "/loop/b":
            self.redirect(302, base + "/loop/a")
        elif path == "/to-file":
            self.redirect(302, "file:///etc/hostname")
        elif path == "/no-location":
            self.redirect(302, None)
        elif path == "/missing":
            self.answer(404, b"no such page")
        elif path == "/stall":
            time.sleep(4)
            self.answer(200, b"too late")
        elif path == "/origin-login":
            self.answer(401, b"the server's own login page",
                        [("WWW-Authenticate", 'Basic realm="origin"')])
        elif path == "/proxy-login":
            self.answer(407, b"proxy login")
        elif path == "/picture":
            with open(picture_path, "rb") as picture:
                self.answer(200, picture.read(), [("Content-Type", "image/png")])
        elif path == "/to-picture":
            self.redirect(302, base + "/picture")
        elif path.startswith("/local-image?"):
            local = path.split("?", 1)[1]
            self.answer(200, ('<html><body><p>image below</p><img src="file://%s">'
                              '<img src="%s"></body></html>' % (local, local)).encode())
        elif path.startswith("/scripted/"):
            try:
                with open(scripted_path, encoding="utf-8") as scripted:
                    answer = json.load(scripted)
                self.answer(int(answer["status"]), answer["body"].encode("utf-8"))
            except FileNotFoundError:
                self.answer(404, b"nothing scripted")
        elif path.startswith("/text?"):
            self.answer(200, urllib.parse.unquote(path.split("?", 1)[1]).encode())
        elif path.startswith("/big/"):
            self.send_plain(int(path.split("/")[2]))
        elif path.startswith("/line/"):
            parts = path.split("/")
            length = int(parts[3]) if len(parts) > 3 and parts[3] else None
            self.send_plain(int(parts[2]), lambda size: self.long_lines(size, length))
        elif path.startswith("/latin1/"):
            line = "caf\u00e9 cr\u00e8me br\u00fbl\u00e9e \u00e0 la fa\u00e7on\n".encode("latin-1")
            self.send_plain(int(path.split("/")[2]), lambda size: self.lines_of(line, size))
        elif path.startswith("/html/"):
            parts = path.split("/")
            head = b"" if parts[3:] == ["fragment"] else b"<html><body>\n"
            line = b"<p>the quick brown fox jumps over the lazy dog</p>\n"
            self.send_plain(int(parts[2]), lambda size: self.lines_of(line, size, head))
        elif path.startswith("/gzip/"):
            self.send_gzip(int(path.split("/")[2]))
        elif path == "/endless":
            self.send_endless()
        else:
            self.answer(200, ("path:" + path).encode())


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
if scheme == "https":
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[3], sys.argv[4])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
