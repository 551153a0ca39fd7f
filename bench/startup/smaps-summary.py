#!/usr/bin/env python3
"""Sums a /proc/PID/smaps copy (rsx_first_paint_probe --smaps FILE) by mapping name: resident, private dirty and
anonymous KiB per file, heap, stacks and unnamed mappings, largest first.

Usage: bench/startup/smaps-summary.py SMAPS [--top N]
"""
import argparse
import collections
import re

HEADER = re.compile(r"^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("smaps")
    parser.add_argument("--top", type=int, default=30)
    args = parser.parse_args()
    totals = collections.defaultdict(lambda: collections.Counter())
    name = None
    with open(args.smaps) as smaps:
        for line in smaps:
            header = HEADER.match(line)
            if header:
                name = header.group(1) or "[anonymous]"
                totals[name]["mappings"] += 1
                continue
            key, _, value = line.partition(":")
            if key in ("Rss", "Private_Dirty", "Private_Clean", "Shared_Clean", "Anonymous") and name:
                totals[name][key] += int(value.split()[0])
    overall = collections.Counter()
    for counts in totals.values():
        overall.update(counts)
    print(f"{'Rss':>8} {'PrivDirty':>9} {'PrivClean':>9} {'ShClean':>8} {'Anon':>8} {'maps':>5}  KiB by mapping")
    for name, c in sorted(totals.items(), key=lambda item: -item[1]["Rss"])[:args.top]:
        print(f"{c['Rss']:8} {c['Private_Dirty']:9} {c['Private_Clean']:9} {c['Shared_Clean']:8} {c['Anonymous']:8} "
              f"{c['mappings']:5}  {name}")
    print(f"{overall['Rss']:8} {overall['Private_Dirty']:9} {overall['Private_Clean']:9} {overall['Shared_Clean']:8} "
          f"{overall['Anonymous']:8} {overall['mappings']:5}  all ({len(totals)} names)")


if __name__ == "__main__":
    main()
