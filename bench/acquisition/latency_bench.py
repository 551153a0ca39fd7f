#!/usr/bin/env python3
"""Latency benchmark: the whole download (`restorix-tool download` of a published tree) against curl (one
process, every address, its connection reused) and aria2c (-x4 -j5) behind a loopback proxy that delays both
directions (delay_proxy.py: one-way delay, slow start, optional rate cap per connection) in front of nginx.

Rows (--rows): small (two 2 MiB files), twenty (twenty 1 MiB files), large (one 300 MiB file, every connection
capped at 100 Mbit/s). Each row is published with `restorix-tool publish` into the tree nginx serves; the
manifest's addresses name the proxy. For every row and one-way delay (--delays, ms) the peers take turns in
rotated order over the rounds (one uncounted warm-up round unless --warmup 0); every output is compared with the
served file by cmp; each run starts with an empty Downloads folder and, for our tool, a fresh home. Printed per
row and delay: wall time (median, min-max), connections and client turns (request flights, handshakes included)
the proxy saw per run, and the ratios pair by pair within a round.

--smoke runs our tool once per given delay on the small row and checks what the benchmark relies on: the files
arrive whole through the proxy, the proxy counts the run's connections and turns, and a run takes at least the
four one-way delays that a TLS connection and its first request need. CTest runs it; it asserts no speed.
"""
import argparse
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import rounds  # noqa: E402
from download_bench import check_same, fresh_folder, fresh_tool_home, tool_environment  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
MIB = 1024 * 1024
ROWS = {
    # name: (title, list of (file name, bytes), cap per connection in Mbit/s)
    "small": ("two 2 MiB files", [(f"sample-{i}.run", 2 * MIB) for i in (1, 2)], 0),
    "twenty": ("twenty 1 MiB files", [(f"part-{i:02d}.run", MIB) for i in range(1, 21)], 0),
    "large": ("one 300 MiB file at 100 Mbit/s per connection", [("large.run", 300 * MIB)], 100),
}


def free_ports(n):
    socks = [socket.socket() for _ in range(n)]
    for s in socks:
        s.bind(("127.0.0.1", 0))
    ports = [s.getsockname()[1] for s in socks]
    for s in socks:
        s.close()
    return ports


def run_quiet(argv, **kw):
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)


def wait_port(port, seconds=10):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return
        except OSError:
            time.sleep(0.05)
    raise RuntimeError(f"nothing answers on port {port}")


class CServers:
    """nginx with throwaway certificates, the delay proxy in front of it, and a publisher's signing pair."""

    def __init__(self, state, http2):
        self.state = fresh_folder(state)
        for sub in ("certs", "logs", "tmp", "www", "inputs"):
            os.makedirs(os.path.join(state, sub))
        self.certs = os.path.join(state, "certs")
        self.make_certificates()
        self.nginx_port, self.port, self.control_port = free_ports(3)
        self.nginx = shutil.which("nginx") or "/usr/sbin/nginx"
        self.start_nginx(http2)
        self.proxy = subprocess.Popen([sys.executable, os.path.join(HERE, "delay_proxy.py"), "--port", str(self.port),
                                       "--control-port", str(self.control_port),
                                       "--target", f"127.0.0.1:{self.nginx_port}"],
                                      stdout=subprocess.PIPE, stderr=open(os.path.join(state, "logs", "proxy.err"), "w"))
        if self.proxy.stdout.readline().strip() != b"ready":
            raise RuntimeError("the delay proxy did not start")
        self.control = socket.create_connection(("127.0.0.1", self.control_port))
        self.control_file = self.control.makefile("rw")
        self.host = f"127.0.0.1:{self.port}"
        self.ca = os.path.join(self.certs, "tls-ca.pem")

    def make_certificates(self):
        c = self.certs

        def req(*args):
            run_quiet(["openssl", "req"] + list(args))

        def make_ca(name, subject):
            req("-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-days", "2", "-subj",
                f"/CN={subject}", "-keyout", f"{c}/{name}.key", "-out", f"{c}/{name}.pem",
                "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")

        def make_leaf(name, subject, ca, extensions):
            req("-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-subj", f"/CN={subject}",
                "-keyout", f"{c}/{name}.key", "-out", f"{c}/{name}.csr")
            with open(f"{c}/{name}.ext", "w") as f:
                f.write(extensions)
            run_quiet(["openssl", "x509", "-req", "-in", f"{c}/{name}.csr", "-CA", f"{c}/{ca}.pem", "-CAkey",
                       f"{c}/{ca}.key", "-CAcreateserial", "-days", "2", "-extfile", f"{c}/{name}.ext",
                       "-out", f"{c}/{name}.pem"])

        make_ca("tls-ca", "Restorix Bench TLS CA")
        make_leaf("server", "127.0.0.1", "tls-ca",
                  "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
        make_ca("publisher-ca", "Restorix Bench Publisher CA")
        make_leaf("signer", "Restorix Bench Publisher", "publisher-ca",
                  "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n")
        for name in os.listdir(c):
            if name.endswith(".key"):
                os.chmod(os.path.join(c, name), 0o600)

    def start_nginx(self, http2):
        s = self.state
        user = "user root;" if os.getuid() == 0 else ""
        with open(os.path.join(s, "nginx.conf"), "w") as f:
            f.write(f"""{user}
worker_processes 1;
daemon on;
pid {s}/nginx.pid;
error_log {s}/logs/error.log warn;
events {{ worker_connections 512; }}
http {{
  default_type application/octet-stream;
  log_format rsx '$connection $request_method $uri $status "$http_range"';
  access_log {s}/logs/access.log rsx;
  client_body_temp_path {s}/tmp/body;
  proxy_temp_path {s}/tmp/proxy;
  fastcgi_temp_path {s}/tmp/fastcgi;
  uwsgi_temp_path {s}/tmp/uwsgi;
  scgi_temp_path {s}/tmp/scgi;
  sendfile on;
  server {{
    listen 127.0.0.1:{self.nginx_port} ssl{" http2" if http2 else ""};
    server_name localhost;
    # As download servers are set up today; this nginx would otherwise offer TLS 1.2 at most, whose full
    # handshake costs a round trip more.
    ssl_protocols TLSv1.2 TLSv1.3;
    ssl_certificate {self.certs}/server.pem;
    ssl_certificate_key {self.certs}/server.key;
    root {s}/www;
  }}
}}
""")
        run_quiet([self.nginx, "-p", s, "-c", f"{s}/nginx.conf", "-e", f"{s}/logs/error.log"])
        wait_port(self.nginx_port)

    def ask(self, line):
        self.control_file.write(line + "\n")
        self.control_file.flush()
        return self.control_file.readline().strip()

    def set_link(self, delay_ms, rate_mbit):
        if self.ask(f"set {delay_ms} {rate_mbit}") != "ok":
            raise RuntimeError("the delay proxy refused its settings")

    def counters(self):
        words = self.ask("stats").split()
        return {words[i]: int(words[i + 1]) for i in range(0, len(words), 2)}

    def publish(self, tool, files):
        """Fresh random installers, signed and published with their manifests into the served tree."""
        inputs = fresh_folder(os.path.join(self.state, "inputs"))
        paths = []
        for name, size in files:
            path = os.path.join(inputs, name)
            with open("/dev/urandom", "rb") as src, open(path, "wb") as dst:
                left = size
                while left:
                    block = src.read(min(left, 8 * MIB))
                    dst.write(block)
                    left -= len(block)
            paths.append(path)
        base = f"https://{self.host}/download/rsx8"
        run_quiet([tool, "publish", "--key", f"{self.certs}/signer.key", "--cert", f"{self.certs}/signer.pem",
                   "--out", os.path.join(self.state, "www"), "--force", "--base-url", base] + paths)
        shutil.rmtree(inputs, ignore_errors=True)
        served = {name: os.path.join(self.state, "www", "download", "rsx8", name) for name, _ in files}
        return served, {name: f"{base}/{name}" for name, _ in files}

    def stop(self):
        try:
            self.control.close()
        except OSError:
            pass
        if self.proxy.poll() is None:
            self.proxy.terminate()
            self.proxy.wait(10)
        try:
            with open(os.path.join(self.state, "nginx.pid")) as f:
                os.kill(int(f.read().strip()), 15)
        except (OSError, ValueError):
            pass


class CPeers:
    """The three peers fetching one published row into fresh folders."""

    def __init__(self, args, servers, served, urls):
        self.args = args
        self.servers = servers
        self.served = served
        self.urls = urls
        self.base = fresh_folder(os.path.join(args.dir, "runs"))
        self.out = os.path.join(self.base, "out")
        self.home = os.path.join(self.base, "home")
        self.logs = os.path.join(args.dir, "logs")
        os.makedirs(self.logs, exist_ok=True)
        self.skin = fresh_folder(os.path.join(self.base, "skin"))
        with open(os.path.join(self.skin, "Config.ini"), "w") as f:
            f.write(f"[Config]\r\n[Download]\r\nserver_host={servers.host}\r\nca_bundle={servers.ca}\r\n")

    def counted(self, run):
        """Runs `run` with the proxy's counters reset; adds the connections and turns it caused."""
        self.servers.ask("reset")
        sample = run()
        # Connections opened at the very end are counted when the proxy has seen them: it has, since every peer
        # has exited and its sockets are closed.
        counts = self.servers.counters()
        sample["connections"] = counts["connections"]
        sample["turns"] = counts["turns"]
        return sample

    def tool_env(self):
        env = tool_environment(self.base, self.home)
        for name in ("SSL_CERT_FILE", "SSL_CERT_DIR", "CURL_CA_BUNDLE"):
            env.pop(name, None)
        return env

    def fresh_home(self):
        fresh_tool_home(self.base, self.home)

    def restorix(self, tool=None):
        def run():
            self.fresh_home()
            return rounds.measure([tool or self.args.tool, "download", self.skin], env=self.tool_env(),
                                  stdout=os.path.join(self.logs, "restorix.out"),
                                  stderr=os.path.join(self.logs, "restorix.err"))
        sample = self.counted(run)
        for name, path in self.served.items():
            check_same(os.path.join(self.home, "Downloads", name), path, "restorix")
        return sample

    def curl(self):
        fresh_folder(self.out)
        argv = ["curl", "-sS", "--fail", "--cacert", self.servers.ca]
        for name, url in self.urls.items():
            argv += ["-o", os.path.join(self.out, name), url]
        sample = self.counted(lambda: rounds.measure(argv, stderr=os.path.join(self.logs, "curl.err")))
        for name, path in self.served.items():
            check_same(os.path.join(self.out, name), path, "curl")
        return sample

    def aria2c(self):
        fresh_folder(self.out)
        listing = os.path.join(self.base, "aria2c.list")
        with open(listing, "w") as f:
            f.write("".join(f"{url}\n  out={name}\n" for name, url in self.urls.items()))
        argv = ["aria2c", "-q", f"--ca-certificate={self.servers.ca}", "-x4", "-j5", "--file-allocation=none",
                "--allow-overwrite=true", "--auto-file-renaming=false", "--disable-ipv6=true", "-d", self.out,
                "-i", listing]
        sample = self.counted(lambda: rounds.measure(argv, stderr=os.path.join(self.logs, "aria2c.err")))
        for name, path in self.served.items():
            check_same(os.path.join(self.out, name), path, "aria2c")
        return sample

    def clean(self, _name):
        shutil.rmtree(self.out, ignore_errors=True)
        shutil.rmtree(os.path.join(self.home, "Downloads"), ignore_errors=True)


def smoke(args, servers):
    title, files, _ = ROWS["small"]
    served, urls = servers.publish(args.tool, files)
    peers = CPeers(args, servers, served, urls)
    for delay in args.delays:
        servers.set_link(delay, 0)
        sample = peers.restorix()
        print(f"smoke: {title} at {delay:g} ms: {sample['wall_s']:.3f} s, {sample['connections']} connections, "
              f"{sample['turns']} turns; files match")
        if sample["connections"] < 1 or sample["turns"] < 2:
            raise RuntimeError("the proxy saw no download")
        if sample["wall_s"] < 4 * delay / 1000.0:
            raise RuntimeError("the run took less than four one-way delays: the proxy does not delay")
        peers.clean("restorix")


def bench(args, servers):
    for row in args.rows:
        title, files, rate = ROWS[row]
        served, urls = servers.publish(args.tool, files)
        peers = CPeers(args, servers, served, urls)
        programs = [("restorix", peers.restorix)]
        if args.compare_tool:
            programs.append(("restorix (compared)", lambda: peers.restorix(args.compare_tool)))
        programs += [("curl", peers.curl), ("aria2c -x4 -j5", peers.aria2c)]
        for delay in args.delays:
            servers.set_link(delay, rate)
            label = f"{title}, {delay:g} ms one way"

            def log(number, this_round):
                cells = ", ".join(f"{name} {s['wall_s']:.3f} s/{s['connections']} conn" for name, s in this_round.items())
                print(f"  {label}, round {number}: {cells} (outputs match)", flush=True)
                if args.raw:
                    with open(args.raw, "a") as raw:
                        raw.write(json.dumps({"row": row, "delay_ms": delay, "round": number,
                                              "order": list(this_round), "samples": this_round}) + "\n")

            results = rounds.run_rounds(programs, args.rounds, warmup=args.warmup, between=peers.clean, log=log)
            ordered = [{name: r[name] for name, _ in programs} for r in results]
            rounds.print_summary(label, ordered, [("wall_s", "wall s", 3), ("connections", "connections", 0),
                                                  ("turns", "turns", 0)],
                                 pairs=[(programs[0][0], name) for name, _ in programs[1:]])
        shutil.rmtree(peers.base, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True, help="restorix-tool (also publishes the rows)")
    parser.add_argument("--rows", default="small,twenty,large", help="comma-separated: small, twenty, large")
    parser.add_argument("--delays", default="0,25,50,100", help="one-way delays in ms, comma-separated")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--warmup", type=int, default=1, help="uncounted rounds before the counted ones")
    parser.add_argument("--dir", default=os.path.join(os.environ.get("TMPDIR", "/tmp"), "rsx-latency-bench"))
    parser.add_argument("--http2", action="store_true", help="nginx offers HTTP/2 (ALPN h2) besides HTTP/1.1")
    parser.add_argument("--compare-tool", help="another build of restorix-tool, measured as a further peer")
    parser.add_argument("--raw", help="append every round's figures to this JSON-lines file")
    parser.add_argument("--smoke", action="store_true", help="check the proxy and the download work together")
    args = parser.parse_args()
    args.rows = [r for r in args.rows.split(",") if r]
    args.delays = [float(d) for d in args.delays.split(",") if d]
    for row in args.rows:
        if row not in ROWS:
            parser.error(f"unknown row {row}")
    args.dir = os.path.abspath(args.dir)
    if args.compare_tool:
        args.compare_tool = os.path.abspath(args.compare_tool)
    fresh_folder(args.dir)
    # A stopped benchmark still stops its proxy and nginx.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    servers = CServers(os.path.join(args.dir, "servers"), args.http2)
    try:
        print(f"machine: {os.cpu_count()} processors; load average at start: "
              f"{' '.join(open('/proc/loadavg').read().split()[:3])}; nginx {'HTTP/2 and ' if args.http2 else ''}"
              f"HTTP/1.1", flush=True)
        (smoke if args.smoke else bench)(args, servers)
    finally:
        servers.stop()
    shutil.rmtree(args.dir, ignore_errors=True)


if __name__ == "__main__":
    main()
