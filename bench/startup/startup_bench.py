#!/usr/bin/env python3
"""Start-up benchmark rounds: the setup window's first painted frame against a bare SDL window under a private
Xvfb, and `restorix-tool --help` against `curl --version`, with the shared libraries each loads.

run-bench.sh beside this file installs and builds what it needs and calls this. The programs run with a
private home, configuration and runtime folders (made here, removed at the end) and a warm page cache: one
uncounted warm-up round comes first.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import rounds  # noqa: E402


def load_average():
    return " ".join(f"{v:.2f}" for v in os.getloadavg())


def isolated_env(root, display):
    env = dict(os.environ)
    for sub in ("home/.config", "etc-xdg", "run", "tmp"):
        os.makedirs(os.path.join(root, sub), exist_ok=True)
    os.chmod(os.path.join(root, "run"), 0o700)
    env.update(HOME=os.path.join(root, "home"), XDG_CONFIG_HOME=os.path.join(root, "home/.config"),
               XDG_CONFIG_DIRS=os.path.join(root, "etc-xdg"), XDG_RUNTIME_DIR=os.path.join(root, "run"),
               TMPDIR=os.path.join(root, "tmp"), LANG="en_US.UTF-8", SDL_VIDEODRIVER="x11")
    for name in ("LC_ALL", "LC_MESSAGES", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    if display:
        env["DISPLAY"] = display
    return env


class CXvfb:
    """A private X server on a display number it picks itself, as the setup window's screenshot test uses."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                                         "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not report its display")
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()

    def stop(self):
        self.process.terminate()
        self.process.wait()


def first_paint(probe, argv, env):
    """One probe run: Sample(first_paint_ms, rss_mib, cpu_ms, last_draw_ms, changes)."""
    out = subprocess.run([probe] + argv, env=env, capture_output=True, text=True)
    if out.returncode != 0:
        raise RuntimeError(f"probe of {argv[0]}: {out.stderr.strip()}")
    figures = dict(item.split("=", 1) for item in out.stdout.split())
    if figures["window"] != "650x520" and "restorix" in argv[0]:
        raise RuntimeError(f"unexpected first window {figures['window']}")
    return rounds.Sample(first_paint_ms=float(figures["first_paint_ms"]), rss_mib=int(figures["rss_kib"]) / 1024,
                         cpu_ms=float(figures["cpu_ms"]), last_draw_ms=float(figures["last_draw_ms"]),
                         changes=int(figures["changes"]))


def start_up(argv, env):
    """One run to the end: Sample(wall_ms, cpu_ms, peak_mib)."""
    s = rounds.measure(argv, env=env)
    return rounds.Sample(wall_ms=s["wall_s"] * 1e3, cpu_ms=s["cpu_s"] * 1e3, peak_mib=s["peak_mib"])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True, help="folder with restorix-setup, restorix-tool and the probes")
    parser.add_argument("--rounds", type=int, default=7, help="rounds of the first-paint comparison")
    parser.add_argument("--start-rounds", type=int, default=15, help="rounds of the tool start-up comparison")
    parser.add_argument("--before", help="a folder with an earlier build's restorix-setup (with its skin_anima) and "
                        "restorix-tool, measured in the same rounds as \"... (before)\"")
    args = parser.parse_args()
    binary = {name: os.path.join(args.bin, name) for name in
              ("restorix-setup", "restorix-tool", "rsx_first_paint_probe", "rsx_bare_sdl_window")}
    curl = shutil.which("curl")

    root = tempfile.mkdtemp(prefix="rsx-startup-bench-")
    xvfb = CXvfb()
    try:
        env = isolated_env(root, xvfb.display)
        print(f"machine: {os.cpu_count()} processors; load average at start: {load_average()}")
        print(f"X server: Xvfb {xvfb.display}, 1280x1024x24; programs under SDL_VIDEODRIVER=x11, LANG=en_US.UTF-8")

        if args.rounds > 0:
            probe = binary["rsx_first_paint_probe"]
            programs = [("restorix-setup", lambda: first_paint(probe, [binary["restorix-setup"]], env)),
                        ("bare SDL", lambda: first_paint(probe, [binary["rsx_bare_sdl_window"]], env))]
            if args.before:
                before = os.path.join(args.before, "restorix-setup")
                programs.append(("restorix-setup (before)", lambda: first_paint(probe, [before], env)))

            def log(number, this_round):
                print("  first paint, round %d: %s" % (number, ", ".join(
                    f"{name} {s['first_paint_ms']:.1f} ms" for name, s in this_round.items())), flush=True)

            results = rounds.run_rounds(programs, args.rounds, warmup=1, log=log)
            rounds.print_summary("first painted frame of a 650 x 520 window under Xvfb",
                                 [{name: r[name] for name, _ in programs} for r in results],
                                 [("first_paint_ms", "first paint ms", 1), ("rss_mib", "RSS MiB then", 1),
                                  ("cpu_ms", "CPU ms until then", 1), ("last_draw_ms", "last draw ms", 1)],
                                 pairs=[("restorix-setup", "bare SDL")] +
                                 ([("restorix-setup", "restorix-setup (before)")] if args.before else []))
            for name, _ in programs:
                changed = sum(1 for r in results if r[name]["changes"] > 0)
                print(f"  {name}: first frame seen to change afterwards in {changed} of {len(results)} rounds"
                      " (a lower bound: the probe sees a picture only when its look lands between two drawings)")

        if args.start_rounds > 0:
            programs = [("restorix-tool --help", lambda: start_up([binary["restorix-tool"], "--help"], env)),
                        ("curl --version", lambda: start_up([curl, "--version"], env))]
            if args.before:
                before_tool = os.path.join(args.before, "restorix-tool")
                programs.append(("restorix-tool --help (before)", lambda: start_up([before_tool, "--help"], env)))
            results = rounds.run_rounds(programs, args.start_rounds, warmup=1)
            rounds.print_summary("start-up of a command-line run to its end",
                                 [{name: r[name] for name, _ in programs} for r in results],
                                 [("wall_ms", "wall ms", 1), ("cpu_ms", "CPU ms", 1), ("peak_mib", "peak MiB", 1)],
                                 pairs=[("restorix-tool --help", "curl --version")] +
                                 ([("restorix-tool --help", "restorix-tool --help (before)")] if args.before else []))
            print()
            runs = [("restorix-tool --help", [binary["restorix-tool"], "--help"]), ("curl --version", [curl, "--version"])]
            if args.before:
                runs.append(("restorix-tool --help (before)", [os.path.join(args.before, "restorix-tool"), "--help"]))
            for label, argv in runs:
                count = rounds.instructions(argv, env)
                if count:
                    print(f"  {label}: {count / 1e6:.1f} million instructions (callgrind)")
            scratch = os.path.join(root, "tmp")
            rounds.describe_libraries("restorix-tool --help",
                                      rounds.libraries_loaded([binary["restorix-tool"], "--help"], env, scratch))
            rounds.describe_libraries("curl --version", rounds.libraries_loaded([curl, "--version"], env, scratch))
            if args.before:
                rounds.describe_libraries("restorix-tool --help (before)", rounds.libraries_loaded(
                    [os.path.join(args.before, "restorix-tool"), "--help"], env, scratch))
        print(f"\nload average at end: {load_average()}")
    finally:
        xvfb.stop()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
