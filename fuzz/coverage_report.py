#!/usr/bin/env python3
"""Edges reached under bbm/, per family folder, from a fuzz run's log.

    build/fuzz/scheme_fuzz CORPUS -print_coverage=1 ... 2> run.log
    fuzz/coverage_report.py run.log

Sums libFuzzer's COVERED_FUNC and UNCOVERED_FUNC lines (edges covered of
edges instrumented, per function) by the folder of the function's source
file: bbm/ as a whole, the framework files directly in bbm/, bbm/codes/ and
each scheme family.
"""
import collections
import re
import sys

LINE = re.compile(r"(?:UN)?COVERED_FUNC: hits: \d+ edges: (\d+)/(\d+) .* (\S+):\d+$")


def main(path):
    total, covered = collections.Counter(), collections.Counter()
    for line in open(path, errors="replace"):
        m = LINE.match(line.strip())
        if not m:
            continue
        edges, of, source = int(m.group(1)), int(m.group(2)), m.group(3)
        at = source.find("/bbm/")
        if at < 0:
            continue
        parts = source[at + 1:].split("/")
        folder = parts[1] if len(parts) > 2 else "(framework)"
        for key in ("bbm", folder):
            total[key] += of
            covered[key] += edges
    for key in sorted(total):
        print("%-14s %6d/%6d %5.1f%%" % (key, covered[key], total[key], 100.0 * covered[key] / total[key]))


if __name__ == "__main__":
    main(sys.argv[1])
