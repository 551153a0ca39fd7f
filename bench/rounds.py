"""Shared pieces of the whole-process benchmarks: running programs, rounds in rotated order, the summary.

A program is measured from outside as the kernel accounts for it: wall time from just before the spawn to the
reaping, CPU seconds (user + system, the program's own and those of the children it waited for) and peak
resident memory, all from wait4. Programs take turns in every round, the first one moving by one place from
round to round, so a drift of the machine's speed falls on all of them alike; ratios are taken pair by pair
within a round, never between medians of different moments.
"""
import os
import shutil
import statistics
import subprocess
import time


class Sample(dict):
    """One measurement: figure name -> number (e.g. wall_s, cpu_s, peak_mib)."""


def spawn(argv, env=None, stdout=None, stderr=None):
    """Starts argv (looked up in PATH) with its output sent to the given paths (default /dev/null); returns the pid."""
    actions = [(os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0)]
    for fd, path in ((1, stdout), (2, stderr)):
        actions.append((os.POSIX_SPAWN_OPEN, fd, path or os.devnull, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644))
    return os.posix_spawnp(argv[0], list(argv), os.environ if env is None else env, file_actions=actions)


def reap(pid, what):
    """Waits for pid; returns its rusage. Raises when it did not exit with 0."""
    _, status, usage = os.wait4(pid, 0)
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        raise RuntimeError(f"{what} exited with {code}")
    return usage


def cpu_of(usage):
    return usage.ru_utime + usage.ru_stime


def measure(argv, env=None, stdout=None, stderr=None):
    """Runs argv to its end: Sample(wall_s, cpu_s, peak_mib)."""
    start = time.perf_counter()
    pid = spawn(argv, env, stdout, stderr)
    usage = reap(pid, " ".join(argv[:2]))
    wall = time.perf_counter() - start
    return Sample(wall_s=wall, cpu_s=cpu_of(usage), peak_mib=usage.ru_maxrss / 1024)


def rotated(names, round_index):
    k = round_index % len(names)
    return names[k:] + names[:k]


def run_rounds(programs, rounds, warmup=1, between=None, log=None):
    """programs: list of (name, callable returning a Sample). Runs `warmup` uncounted rounds, then `rounds`
    rounds in rotated order; between(name) runs after each program, outside the measurement.
    Returns a list of rounds, each a dict name -> Sample."""
    table = dict(programs)
    names = [name for name, _ in programs]
    results = []
    for r in range(-warmup, rounds):
        this_round = {}
        for name in rotated(names, r):
            this_round[name] = table[name]()
            if between:
                between(name)
        if r >= 0:
            results.append(this_round)
            if log:
                log(r + 1, this_round)
    return results


def spread(values):
    return statistics.median(values), min(values), max(values)


def format_spread(values, digits=3):
    median, low, high = spread(values)
    return f"{median:.{digits}f} ({low:.{digits}f}-{high:.{digits}f})"


UNIT_WORDS = {"ms", "s", "MiB", "s/GiB", "then", "until"}


def print_summary(title, results, figures, pairs=(), scale=None):
    """Prints per program the median (min-max) of every figure, then per pair (a, b) the per-round ratio a/b.
    figures: list of (key, heading, digits); scale: key -> factor applied to that figure (e.g. per GiB)."""
    scale = scale or {}
    names = list(results[0].keys())
    width = max(len(name) for name in names) + 2
    print(f"\n{title} ({len(results)} rounds; median (min-max))")
    print(f"{'program':<{width}}" + "".join(f" {heading:>24}" for _, heading, _ in figures))
    for name in names:
        cells = []
        for key, _, digits in figures:
            values = [r[name][key] * scale.get(key, 1.0) for r in results]
            cells.append(f" {format_spread(values, digits):>24}")
        print(f"{name:<{width}}" + "".join(cells))
    for a, b in pairs:
        cells = []
        for key, heading, _ in figures:
            ratios = [r[a][key] / r[b][key] for r in results if r[b][key] > 0]
            if ratios:
                label = " ".join(word for word in heading.split() if word not in UNIT_WORDS)
                cells.append(f"{label} {format_spread(ratios, 2)}x")
        print(f"  {a} / {b}, pair by pair: " + ", ".join(cells))


def instructions(argv, env=None):
    """Instructions the program executes from its first to its last, counted by callgrind (independent of the
    machine's load); None without valgrind."""
    valgrind = shutil.which("valgrind")
    if not valgrind:
        return None
    out = subprocess.run([valgrind, "--tool=callgrind", "--callgrind-out-file=/dev/null"] + list(argv), env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    for line in out.stderr.splitlines():
        if "Collected :" in line:
            return int(line.split("Collected :", 1)[1])
    return None


# Libraries of the window stack (SDL, X, sound, Cairo, Pango and what they pull in): in an engine command they
# are start-up cost without use.
WINDOW_LIBRARY_MARKS = ("SDL2", "pango", "cairo", "pulse", "wayland", "icu", "X11", "xcb", "harfbuzz", "fontconfig",
                        "freetype", "png", "pixman", "glib", "gobject", "drm", "GL", "asound", "dbus", "decor")


def libraries_loaded(argv, env=None, scratch="/tmp"):
    """Runs argv once with the dynamic loader reporting every shared object it maps (LD_DEBUG=files), those
    opened later by dlopen included. Returns the sorted names of the objects the program itself loaded."""
    env = dict(os.environ if env is None else env)
    prefix = os.path.join(scratch, f"ld-debug-{os.getpid()}")
    env.update(LD_DEBUG="files", LD_DEBUG_OUTPUT=prefix)
    pid = spawn(argv, env)
    os.wait4(pid, 0)
    path = f"{prefix}.{pid}"
    names = set()
    with open(path, errors="replace") as log:
        for line in log:
            if "generating link map" in line and "file=" in line:
                names.add(line.split("file=", 1)[1].split(" [", 1)[0])
    for leftover in [p for p in os.listdir(scratch) if p.startswith(os.path.basename(prefix) + ".")]:
        os.unlink(os.path.join(scratch, leftover))
    return sorted(names)


def describe_libraries(label, names):
    window = [n for n in names if any(mark in n for mark in WINDOW_LIBRARY_MARKS)]
    print(f"  {label}: {len(names)} shared libraries, {len(window)} of them from the window stack"
          + (f" ({', '.join(n.split('.so')[0] for n in window[:12])}{', ...' if len(window) > 12 else ''})"
             if window else ""))
