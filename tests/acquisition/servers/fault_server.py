#!/usr/bin/env python3
"""HTTPS server of the acquisition tests for what nginx cannot do on demand.

Addresses are /<mode>/<size>/<name>; the body of every file is the shared test pattern (byte i is
PATTERN[i % len(PATTERN)]), so a test can compute what it should receive. Modes:
  ok            honours byte ranges, sends Content-Length and Last-Modified
  reset         first GET of this name: sends part of the body, then resets the connection; later GETs as ok
  stall         first GET of this name: sends part of the body, then goes silent; later GETs as ok
  error503      every GET answers 503
  ignorerange   every GET answers 200 with the whole body, whatever range was asked for
  redirecthead  HEAD answers 302 to the ok address; GET as ok
  headlate      HEAD answers only once another HEAD of the same name has arrived (404 when none came within
                5 s), with a Last-Modified one day older than ok gives; GET as ok
  nolastmod     as ok, without Last-Modified
  slowmanifest  waits <size> milliseconds, then answers with the text of the file manifests/<name> below the log's folder
  gzip          as ok, but every GET body is gzip-compressed with Content-Encoding: gzip, asked for or not
  drip          as ok, the body dripping out in 4 KiB pieces every 5 ms
  crawl         first GET of this name: sends part of the body, then one byte every 200 ms for up to 150 s;
                later GETs as ok
  touched       first GET of this name as crawl; from then on HEAD and GET give a Last-Modified one day newer
                (the file was replaced on the server)
  lying         HEAD and every Content-Length claim <size> bytes, but the file holds only half of them: a GET
                sends what exists of its range and closes; a range past the real end answers 416
  tohttp        HEAD as ok; GET answers 302 to the same file over plain HTTP on the plain port
  resetwhole    first GET of this name as reset; later GETs answer 200 with the whole body, whatever the range
  resetshifted  first GET of this name as reset; later GETs answer 206 with the range from byte 0 on, whatever
                range was asked for
  pause503      the first GET of this name answers 503 with "Retry-After: 1", and so does every GET before that
                second has passed; later GETs as ok
  pause429      the same with 429
  pausedate     the same with 503 and Retry-After as an HTTP date 2 seconds ahead
  pauselong     every GET answers 503 with "Retry-After: 3600"
  endless       GET answers 200 without a length: the text of the file manifests/<name> below the log's folder,
                then "x" without end (until the client goes or 2 GiB have gone)
  gauge         as ok for names GROUP/FILE; counts the GETs of GROUP under way (from the request to the last
                body write) and keeps the most seen at once in gauge-GROUP beside the log. Each GET is held
                until no other GET of GROUP has arrived for 400 ms (2 s at most), so that requests a client
                sends together are all under way here together
Every request is appended to the log as: METHOD PATH RANGE USER-AGENT
A second port serves the same with a certificate for another host name; a third serves it over plain HTTP.
"""
import argparse
import email.utils
import gzip
import os
import socket
import ssl
import struct
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PATTERN = bytes((i * 131 + 7) % 251 for i in range(65521))
MTIME = 1700000000
LOG_LOCK = threading.Lock()
SEEN_LOCK = threading.Lock()
SEEN = set()
# HEAD requests received per file name, and the condition that wakes a "headlate" answer waiting for one.
HEADS_LOCK = threading.Condition()
HEADS_SEEN = {}
GAUGE_LOCK = threading.Condition()
GAUGE_NOW = {}
GAUGE_LAST = {}
GAUGE_PEAK = {}
PAUSE_LOCK = threading.Lock()
PAUSE_READY = {}


def body_bytes(first, last):
    out = bytearray()
    i = first
    while i <= last:
        off = i % len(PATTERN)
        take = min(len(PATTERN) - off, last - i + 1)
        out += PATTERN[off:off + take]
        i += take
    return bytes(out)


def touched(mode, name):
    with SEEN_LOCK:
        return mode == "touched" and ("touched" + name) in SEEN


def first_time(key):
    with SEEN_LOCK:
        if key in SEEN:
            return False
        SEEN.add(key)
        return True


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    log_path = None

    def log_message(self, *args):
        pass

    def record(self):
        with LOG_LOCK, open(self.log_path, "a") as log:
            log.write("%s %s %s %s\n" % (self.command, self.path, self.headers.get("Range", "-"),
                                         self.headers.get("User-Agent", "-").replace(" ", "_")))

    def parse(self):
        parts = self.path.split("/", 3)
        if len(parts) != 4:
            return None, 0, ""
        try:
            return parts[1], int(parts[2]), parts[3]
        except ValueError:
            return None, 0, ""

    def simple(self, status, body=b"", extra=None):
        self.send_response(status)
        for k, v in (extra or {}).items():
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def do_HEAD(self):
        self.record()
        mode, size, name = self.parse()
        with HEADS_LOCK:
            HEADS_SEEN[name] = HEADS_SEEN.get(name, 0) + 1
            HEADS_LOCK.notify_all()
        if mode is None:
            return self.simple(404)
        if mode == "redirecthead":
            return self.simple(302, extra={"Location": "/ok/%d/%s" % (size, name)})
        stamp = MTIME
        if mode == "headlate":
            # Answers only once another HEAD for the same name has arrived (a client that asks one at a time
            # gets 404 after 5 s), with a time a day older than the other answers give.
            with HEADS_LOCK:
                if not HEADS_LOCK.wait_for(lambda: HEADS_SEEN.get(name, 0) >= 2, timeout=5):
                    return self.simple(404)
            stamp = MTIME - 86400
        if touched(mode, name):
            stamp = MTIME + 86400
        self.send_response(200)
        self.send_header("Content-Length", str(size))
        self.send_header("Accept-Ranges", "bytes")
        if mode != "nolastmod":
            self.send_header("Last-Modified", email.utils.formatdate(stamp, usegmt=True))
        self.end_headers()

    def do_GET(self):
        self.record()
        mode, size, name = self.parse()
        if mode is None:
            return self.simple(404, b"not here")
        if mode == "slowmanifest":
            time.sleep(size / 1000.0)
            path = os.path.join(os.path.dirname(self.log_path), "manifests", name)
            try:
                with open(path, "rb") as f:
                    return self.simple(200, f.read())
            except OSError:
                return self.simple(404, b"none")
        if mode == "error503":
            return self.simple(503, b"busy, try later")
        if mode == "pauselong":
            return self.simple(503, b"busy, try much later", {"Retry-After": "3600"})
        if mode in ("pause503", "pause429", "pausedate"):
            now = time.time()
            with PAUSE_LOCK:
                if name not in PAUSE_READY:
                    PAUSE_READY[name] = float(int(now) + 2) if mode == "pausedate" else now + 1.0
                ready = PAUSE_READY[name]
            if now < ready:
                after = email.utils.formatdate(ready, usegmt=True) if mode == "pausedate" else "1"
                return self.simple(429 if mode == "pause429" else 503, b"busy, try later", {"Retry-After": after})
        if mode == "endless":
            return self.endless(name)
        if mode == "tohttp":
            return self.simple(302, extra={"Location": "http://127.0.0.1:%d/ok/%d/%s" % (PLAIN_PORT, size, name)})
        first, last = 0, size - 1
        ranged = False
        rng = self.headers.get("Range")
        if rng and rng.startswith("bytes=") and mode != "ignorerange":
            a, _, b = rng[6:].partition("-")
            first = int(a)
            last = min(int(b), size - 1) if b else size - 1
            ranged = True
        stamp = MTIME + 86400 if touched(mode, name) else MTIME
        if mode == "touched":
            mode = "crawl" if first_time("touched" + name) else "ok"
        if mode in ("resetwhole", "resetshifted") and not first_time(mode + name + "-seen"):
            if mode == "resetwhole":
                first, last, ranged = 0, size - 1, False
            else:
                first = 0
        elif mode in ("resetwhole", "resetshifted"):
            mode = "reset"
        if mode == "lying":
            real = size // 2
            if first >= real:
                return self.simple(416, extra={"Content-Range": "bytes */%d" % size})
            self.send_response(206 if ranged else 200)
            if ranged:
                self.send_header("Content-Range", "bytes %d-%d/%d" % (first, last, size))
            self.send_header("Content-Length", str(last - first + 1))
            self.send_header("Last-Modified", email.utils.formatdate(MTIME, usegmt=True))
            self.end_headers()
            self.wfile.write(body_bytes(first, min(last, real - 1)))
            self.wfile.flush()
            self.close_connection = True
            return
        data = body_bytes(first, last)
        if mode == "gauge":
            return self.gauged(name.split("/")[0], first, last, size, ranged, data)
        if mode == "gzip":
            data = gzip.compress(data)
        self.send_response(206 if ranged else 200)
        if mode == "gzip":
            self.send_header("Content-Encoding", "gzip")
        if ranged:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (first, last, size))
        self.send_header("Content-Length", str(len(data)))
        if mode != "nolastmod":
            self.send_header("Last-Modified", email.utils.formatdate(stamp, usegmt=True))
        self.end_headers()
        if mode in ("reset", "stall") and first_time(mode + name):
            cut = max(1, len(data) // 3)
            self.wfile.write(data[:cut])
            self.wfile.flush()
            if mode == "stall":
                time.sleep(20)
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.connection.close()
            self.close_connection = True
            return
        if mode == "crawl" and first_time(mode + name):
            cut = max(1, len(data) // 3)
            self.wfile.write(data[:cut])
            self.wfile.flush()
            for at in range(cut, min(len(data), cut + 750)):
                self.wfile.write(data[at:at + 1])
                self.wfile.flush()
                time.sleep(0.2)
            self.close_connection = True
            return
        if mode == "drip":
            for at in range(0, len(data), 4096):
                self.wfile.write(data[at:at + 4096])
                self.wfile.flush()
                time.sleep(0.005)
            return
        self.wfile.write(data)

    def endless(self, name):
        path = os.path.join(os.path.dirname(self.log_path), "manifests", name)
        try:
            with open(path, "rb") as f:
                head = f.read()
        except OSError:
            head = b""
        self.send_response(200)
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        filler = b"x" * 65536
        try:
            self.wfile.write(head)
            for _ in range((2 << 30) // len(filler)):
                self.wfile.write(filler)
        except OSError:
            pass

    def gauged(self, group, first, last, size, ranged, data):
        with GAUGE_LOCK:
            GAUGE_NOW[group] = GAUGE_NOW.get(group, 0) + 1
            if GAUGE_NOW[group] > GAUGE_PEAK.get(group, 0):
                GAUGE_PEAK[group] = GAUGE_NOW[group]
                path = os.path.join(os.path.dirname(self.log_path), "gauge-" + group)
                with open(path + ".tmp", "w") as out:
                    out.write("%d\n" % GAUGE_PEAK[group])
                os.replace(path + ".tmp", path)
            GAUGE_LAST[group] = time.monotonic()
            GAUGE_LOCK.notify_all()
            deadline = GAUGE_LAST[group] + 2.0
            while True:
                now = time.monotonic()
                until = min(GAUGE_LAST[group] + 0.4, deadline)
                if now >= until:
                    break
                GAUGE_LOCK.wait(until - now)
        try:
            self.send_response(206 if ranged else 200)
            if ranged:
                self.send_header("Content-Range", "bytes %d-%d/%d" % (first, last, size))
            self.send_header("Content-Length", str(len(data)))
            self.send_header("Last-Modified", email.utils.formatdate(MTIME, usegmt=True))
            self.end_headers()
        finally:
            # Counted out before the body goes: the client cannot have the whole body, end its transfer and
            # start another before this.
            with GAUGE_LOCK:
                GAUGE_NOW[group] -= 1
        self.wfile.write(data)


PLAIN_PORT = 0


def serve(port, cert, key, log):
    handler = type("H%d" % port, (Handler,), {"log_path": log})
    server = ThreadingHTTPServer(("127.0.0.1", port), handler)
    server.daemon_threads = True
    if cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    return server


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--certs", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--wrong-port", type=int, required=True)
    parser.add_argument("--plain-port", type=int, required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()
    global PLAIN_PORT
    PLAIN_PORT = args.plain_port
    os.makedirs(os.path.join(os.path.dirname(args.log), "manifests"), exist_ok=True)
    main_server = serve(args.port, os.path.join(args.certs, "server.pem"), os.path.join(args.certs, "server.key"),
                        args.log)
    wrong = serve(args.wrong_port, os.path.join(args.certs, "wronghost.pem"),
                  os.path.join(args.certs, "wronghost.key"), args.log)
    threading.Thread(target=wrong.serve_forever, daemon=True).start()
    plain = serve(args.plain_port, None, None, os.path.join(os.path.dirname(args.log), "plain-requests.log"))
    threading.Thread(target=plain.serve_forever, daemon=True).start()
    main_server.serve_forever()


if __name__ == "__main__":
    main()
