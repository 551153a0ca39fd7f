#!/usr/bin/env python3
"""Download benchmark rounds: `restorix-tool download` against curl (one connection), N curls on byte ranges
joined by cat, and aria2c with N connections, fetching one file from the loopback HTTPS server.

run-bench.sh starts the server and calls this once per file size and place. Every run starts with an empty
Downloads folder (and, for our tool, a fresh home, so no state of an earlier run is reused), every output is
compared with the served file by cmp, and outputs are deleted and the file system synced outside the
measurement. The served file stays in the page cache throughout: the server's disk is not what is measured.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import rounds  # noqa: E402

GIB = 1024 ** 3


def fresh_folder(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def check_same(got, want, who):
    if subprocess.run(["cmp", "-s", got, want]).returncode != 0:
        raise RuntimeError(f"{who}: {got} differs from the served file")


def tool_environment(base, home):
    """The tool's environment: a home and XDG folders of the run's own below `base`."""
    env = dict(os.environ)
    env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CONFIG_DIRS=os.path.join(base, "etc-xdg"), XDG_DATA_HOME=os.path.join(home, ".local"),
               XDG_RUNTIME_DIR=os.path.join(base, "run"), TMPDIR=os.path.join(base, "tmp"))
    return env


def fresh_tool_home(base, home):
    """Empties the tool's home and folders, so no run finds what an earlier one left."""
    fresh_folder(home)
    os.makedirs(os.path.join(home, ".config"))
    for sub in ("etc-xdg", "run", "tmp"):
        fresh_folder(os.path.join(base, sub))
    os.chmod(os.path.join(base, "run"), 0o700)


class CDownloadRun:
    def __init__(self, args, size):
        self.args = args
        self.size = size
        self.name = os.path.basename(args.served)
        self.url = f"https://{args.host}/{self.name}"
        self.base = fresh_folder(os.path.join(args.dir, "runs"))
        self.out = os.path.join(self.base, "out")
        self.home = os.path.join(self.base, "home")
        self.log = os.path.join(args.dir, "logs")
        os.makedirs(self.log, exist_ok=True)

    def tool_env(self):
        return tool_environment(self.base, self.home)

    def fresh_home(self):
        fresh_tool_home(self.base, self.home)

    def restorix(self, tool=None):
        self.fresh_home()
        sample = rounds.measure([tool or self.args.tool, "download", self.args.skin], env=self.tool_env(),
                                stdout=os.path.join(self.log, "restorix.out"),
                                stderr=os.path.join(self.log, "restorix.err"))
        check_same(os.path.join(self.home, "Downloads", self.name), self.args.served, "restorix")
        return sample

    def curl(self):
        target = os.path.join(fresh_folder(self.out), self.name)
        sample = rounds.measure(["curl", "-sS", "--fail", "--cacert", self.args.ca, "-o", target, self.url],
                                stderr=os.path.join(self.log, "curl.err"))
        check_same(target, self.args.served, "curl")
        return sample

    def curls_and_cat(self):
        """N curls on ranges at once, then cat of the parts and their removal: wall time of the whole, CPU of
        every process, peak memory as the sum of the curls' peaks (they run together) or cat's when larger."""
        fresh_folder(self.out)
        target = os.path.join(self.out, self.name)
        n = self.args.connections
        unit = self.size // n
        parts = [f"{target}_{i}" for i in range(n)]
        start = rounds.time.perf_counter()
        pids = []
        for i, part in enumerate(parts):
            first, last = i * unit, (self.size - 1 if i == n - 1 else (i + 1) * unit - 1)
            pids.append(rounds.spawn(["curl", "-sS", "--fail", "--cacert", self.args.ca, "-r", f"{first}-{last}",
                                      "-o", part, self.url], stderr=os.path.join(self.log, f"curl-range-{i}.err")))
        usages = [rounds.reap(pid, "curl -r") for pid in pids]
        cat = rounds.reap(rounds.spawn(["cat"] + parts, stdout=target), "cat")
        for part in parts:
            os.unlink(part)
        wall = rounds.time.perf_counter() - start
        check_same(target, self.args.served, "curls and cat")
        cpu = sum(rounds.cpu_of(u) for u in usages) + rounds.cpu_of(cat)
        peak = max(sum(u.ru_maxrss for u in usages), cat.ru_maxrss) / 1024
        return rounds.Sample(wall_s=wall, cpu_s=cpu, peak_mib=peak)

    def aria2c(self):
        fresh_folder(self.out)
        n = str(self.args.connections)
        sample = rounds.measure(["aria2c", "-q", f"--ca-certificate={self.args.ca}", "-x", n, "-s", n,
                                 "--file-allocation=none", "--allow-overwrite=true", "--auto-file-renaming=false",
                                 "--disable-ipv6=true", "-d", self.out, "-o", self.name, self.url],
                                stderr=os.path.join(self.log, "aria2c.err"))
        check_same(os.path.join(self.out, self.name), self.args.served, "aria2c")
        return sample

    def clean(self, _name):
        shutil.rmtree(self.out, ignore_errors=True)
        shutil.rmtree(os.path.join(self.home, "Downloads"), ignore_errors=True)
        os.sync()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True, help="restorix-tool")
    parser.add_argument("--skin", required=True, help="skin folder whose Config.ini names the server")
    parser.add_argument("--host", required=True, help="host:port of the HTTPS server")
    parser.add_argument("--ca", required=True, help="CA certificate of the server")
    parser.add_argument("--served", required=True, help="the served file (its manifest points at it)")
    parser.add_argument("--dir", required=True, help="folder on the file system under test")
    parser.add_argument("--label", required=True, help="what to call this place in the report")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--connections", type=int, default=4)
    parser.add_argument("--compare-tool", help="another build of restorix-tool, measured as a further peer")
    parser.add_argument("--raw", help="append every round's figures to this JSON-lines file")
    parser.add_argument("--count-libraries", action="store_true",
                        help="after the rounds, count the shared libraries a download loads (one run each)")
    args = parser.parse_args()

    size = os.path.getsize(args.served)
    run = CDownloadRun(args, size)
    n = args.connections
    programs = [("restorix", run.restorix), ("curl", run.curl), (f"curl x{n}+cat", run.curls_and_cat),
                (f"aria2c -x{n}", run.aria2c)]
    if args.compare_tool:
        programs.append(("restorix (compared build)", lambda: run.restorix(args.compare_tool)))
    title = f"{size / 2**20:.0f} MiB on {args.label}"

    def log(number, this_round):
        order = ", ".join(f"{name} {s['wall_s']:.3f} s" for name, s in this_round.items())
        print(f"  {title}, round {number}: {order} (outputs match)", flush=True)
        if args.raw:
            with open(args.raw, "a") as raw:
                raw.write(json.dumps({"size_mib": size / 2**20, "place": args.label, "round": number,
                                      "order": list(this_round), "samples": this_round}) + "\n")

    results = rounds.run_rounds(programs, args.rounds, warmup=1, between=run.clean, log=log)
    ordered = [{name: r[name] for name, _ in programs} for r in results]
    rounds.print_summary(title, ordered,
                         [("wall_s", "wall s", 3), ("cpu_s", "CPU s/GiB", 3), ("peak_mib", "peak MiB", 1)],
                         pairs=[("restorix", name) for name, _ in programs[1:]], scale={"cpu_s": GIB / size})
    peers = [name for name, _ in programs[1:4]]
    best = [r["restorix"]["wall_s"] / min(r[name]["wall_s"] for name in peers) for r in results]
    print(f"  restorix / fastest peer of the same round, wall: {rounds.format_spread(best, 2)}x")
    if args.count_libraries:
        run.clean("restorix")
        run.fresh_home()
        names = rounds.libraries_loaded([args.tool, "download", args.skin], run.tool_env(), run.base)
        check_same(os.path.join(run.home, "Downloads", run.name), args.served, "restorix")
        rounds.describe_libraries("restorix-tool download", names)
        target = os.path.join(fresh_folder(run.out), run.name)
        rounds.describe_libraries("curl", rounds.libraries_loaded(
            ["curl", "-sS", "--fail", "--cacert", args.ca, "-o", target, run.url], None, run.base))
        check_same(target, args.served, "curl")
    shutil.rmtree(run.base, ignore_errors=True)


if __name__ == "__main__":
    main()
