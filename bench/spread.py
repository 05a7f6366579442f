#!/usr/bin/env python3
"""Runs a benchmark program several times and prints its output once, each
number that changed between the runs as "median (min-max)".

usage: spread.py RUNS COMMAND [ARG ...]

Lines are matched between the runs by their text without the numbers (the
first such line with the first, the second with the second ...); a line that
not every run printed is shown as the first run printed it. The exit status is
the first non-zero status of a run, else 0.
"""
import re
import statistics
import subprocess
import sys

NUMBER = re.compile(r"-?\d+(?:\.\d+)?(?:[eE][-+]?\d+)?")


def skeleton(line):
    return NUMBER.sub("#", line)


def keyed(lines):
    seen = {}
    out = []
    for line in lines:
        s = skeleton(line)
        seen[s] = seen.get(s, 0) + 1
        out.append(((s, seen[s]), line))
    return out


def merge(values):
    numbers = [float(v) for v in values]
    if len(set(values)) == 1:
        return values[0]
    decimals = max((len(v.split(".")[1]) if "." in v and "e" not in v.lower() else 0) for v in values)
    f = "{:.%df}" % decimals
    return "%s (%s-%s)" % (f.format(statistics.median(numbers)), f.format(min(numbers)), f.format(max(numbers)))


def main():
    if len(sys.argv) < 3 or not sys.argv[1].isdigit() or int(sys.argv[1]) < 1:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    runs = int(sys.argv[1])
    command = sys.argv[2:]
    outputs = []
    status = 0
    for _ in range(runs):
        done = subprocess.run(command, stdout=subprocess.PIPE, text=True, errors="replace")
        if done.returncode != 0 and status == 0:
            status = done.returncode
        outputs.append(keyed(done.stdout.splitlines()))
    others = [dict(o) for o in outputs[1:]]
    print("(%d runs; a number that changed between them: median (min-max))" % runs)
    for key, line in outputs[0]:
        matches = [o.get(key) for o in others]
        if any(m is None for m in matches):
            print(line)
            continue
        columns = [NUMBER.findall(x) for x in [line] + matches]
        texts = NUMBER.split(line)
        merged = [texts[0]]
        for i, text in enumerate(texts[1:]):
            merged.append(merge([c[i] for c in columns]))
            merged.append(text)
        print("".join(merged))
    return status


if __name__ == "__main__":
    sys.exit(main())
