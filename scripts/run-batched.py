#!/usr/bin/env python3
"""Runs the GoogleTest cases that a CTest selection names, one process per
test program (or per shard of a long one) instead of one per case.

Under the sanitizers every start of a test program costs time: a GUI program
takes seconds (the toolkit allocates a great deal while it starts, and every
allocation is unwound), any other about half a CPU-second, with the leak check
at exit. CTest starts each case on its own; here each program starts once and
runs all of its selected cases. A program whose cases would take a large part
of one worker's share runs as several shards, so that no long program ends
the run alone.

A case that fails is run again alone, to tell a lasting failure from one that
depends on the machine's load or on the cases that ran before it in the same
process; both fail the run (the second not with DZ_RERUN_FAILS=0). A case
that ends its process (a sanitizer report, a crash) or outlasts its time limit
counts as failed, and the cases after it go on in a new process. A program
that fails outside any case (a leak or sanitizer report at exit) runs its
cases again in halves, and a case alone, to name the case.

Programs run side by side, at most --jobs at a time (default: one per usable
core). A program whose cases need a display (CTest resource "displays") runs
on one of those that scripts/with-displays.py started (DZ_DISPLAYS), one
program per display; the others keep the environment they were given.

usage: run-batched.py <build dir> [-j N] [--alone PROGRAM]... [ctest selection arguments...]
"""
import argparse
import concurrent.futures
import json
import math
import os
import queue
import re
import resource
import subprocess
import sys
import threading
import time

# A case's own output may lack its last line break: the marks may follow it.
RUN = re.compile(r"\[ RUN      \] (\S+)$")
ENDED = re.compile(r"\[ +(OK|FAILED|SKIPPED) +\] ([^ ,]+?)(?:, where .*)?(?: \(\d+ ms\))?$")
ALL_RAN = re.compile(r"^\[==========\] \d+ tests? from \d+ test suites? ran\.")
# A sanitizer's report after the last case: a leak, or a thread left running.
LATE_REPORT = re.compile(r"^(==\d+==ERROR: |WARNING: ThreadSanitizer: |SUMMARY: \w+Sanitizer)")
CASE_TIMEOUT = 300.0  # seconds, as CTest's default for these cases
SHARD_MIN = 30  # typical cases' worth of work: less is not split off
POLL = 1.0  # seconds between looks at a running program's clock


def select(build_dir, args):
    out = subprocess.run(["ctest", "--test-dir", build_dir, "-N", "--show-only=json-v1", *args],
                         check=True, capture_output=True, text=True).stdout
    return json.loads(out).get("tests", [])


def properties(test):
    return {p["name"]: p["value"] for p in test.get("properties", [])}


def needs_display(props):
    groups = props.get("RESOURCE_GROUPS") or []
    return any(r.get(".type") == "displays" for g in groups for r in g.get("requirements", []))


def group(tests):
    """Test programs in first-seen order, each with its working folder,
    environment, case names and each case's time limit."""
    programs = {}
    for t in tests:
        cmd = t.get("command") or []
        filters = [a for a in cmd[1:] if a.startswith("--gtest_filter=")]
        if not cmd or len(filters) != 1:
            raise SystemExit(f"not a GoogleTest case: {t.get('name')}")
        props = properties(t)
        if props.get("DISABLED"):
            continue
        key = (cmd[0], props.get("WORKING_DIRECTORY", os.path.dirname(cmd[0])))
        p = programs.setdefault(key, {"cases": [], "env": {}, "timeouts": {}, "names": {}, "display": False})
        case = filters[0][len("--gtest_filter="):]
        p["cases"].append(case)
        p["names"][case] = t.get("name", case)
        p["timeouts"][case] = float(props.get("TIMEOUT", CASE_TIMEOUT))
        p["display"] = p["display"] or needs_display(props)
        for e in props.get("ENVIRONMENT", []):
            name, _, value = e.partition("=")
            p["env"][name] = value
    return programs


def past_costs(build_dir):
    """Each case's average time in CTest's earlier runs of this build, if any."""
    costs = {}
    try:
        with open(os.path.join(build_dir, "Testing", "Temporary", "CTestCostData.txt")) as f:
            for line in f:
                if line.startswith("---"):
                    break
                parts = line.split()
                if len(parts) == 3:
                    costs[parts[0]] = float(parts[2])
    except (OSError, ValueError):
        return {}
    return costs


def shards(programs, costs, jobs):
    """Splits the programs into runs of consecutive cases, each within an even
    share of the estimated work, longest first. Without earlier times every
    case counts the same."""
    known = sorted(v for v in costs.values() if v > 0)
    typical = known[len(known) // 2] if known else 1.0

    def cost(p, case):
        return max(costs.get(p["names"][case], typical), 0.0)

    total = sum(cost(p, c) for p in programs.values() for c in p["cases"])
    # A start costs little next to a worker left running alone at the end, but
    # a short program is not worth splitting.
    limit = max(total / (2 * max(jobs, 1)), SHARD_MIN * typical)
    out = []
    for key, p in programs.items():
        here = sum(cost(p, c) for c in p["cases"])
        n = max(1, min(len(p["cases"]), math.ceil(here / limit)))
        size = math.ceil(len(p["cases"]) / n)
        parts = [p["cases"][i:i + size] for i in range(0, len(p["cases"]), size)]
        for i, cases in enumerate(parts):
            label = os.path.basename(key[0]) + (f" [{i + 1}/{len(parts)}]" if len(parts) > 1 else "")
            out.append((sum(cost(p, c) for c in cases), key, p, cases, label))
    out.sort(key=lambda s: -s[0])
    return out


class Outcome:
    """What one process of a test program did."""

    def __init__(self):
        self.code = 0
        self.output = []
        self.ended = {}  # case -> OK, FAILED or SKIPPED
        self.cut = None  # the case running when the process ended or was stopped
        self.late = False  # a sanitizer report after the last case
        self.seconds = 0.0


def run(exe, cwd, env, cases, timeouts):
    """Runs the cases in one process. A case that outlasts its time limit
    stops the process."""
    out = Outcome()
    started = time.monotonic()
    proc = subprocess.Popen([exe, "--gtest_filter=" + ":".join(cases), "--gtest_also_run_disabled_tests"],
                            cwd=cwd, env={**os.environ, **env}, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
    lock = threading.Lock()
    state = {"case": None, "since": started, "all_ran": False}

    def read():
        for line in proc.stdout:
            now = time.monotonic()
            text = line.rstrip("\n")
            with lock:
                out.output.append(text)
                if m := RUN.search(text):
                    state["case"], state["since"] = m.group(1), now
                elif (m := ENDED.search(text)) and m.group(2) == state["case"]:
                    out.ended[m.group(2)] = m.group(1)
                    state["case"], state["since"] = None, now
                elif ALL_RAN.match(text):
                    state["all_ran"] = True
                elif state["all_ran"] and LATE_REPORT.match(text):
                    out.late = True

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    # Outside any case (start, exit) a program gets one case's time.
    between = CASE_TIMEOUT
    while True:
        try:
            proc.wait(timeout=POLL)
            break
        except subprocess.TimeoutExpired:
            pass
        with lock:
            case, since = state["case"], state["since"]
        limit = timeouts.get(case, CASE_TIMEOUT) if case else between
        if time.monotonic() - since > limit:
            proc.kill()
            proc.wait()
            with lock:
                where = f"in {case}" if case else "outside any case"
                out.output.append(f"*** stopped {where}: no result after {limit:.0f} s")
            break
    # A process the case started may hold the output open.
    reader.join(timeout=30)
    out.code = proc.returncode
    with lock:
        out.cut = state["case"]
    out.seconds = time.monotonic() - started
    return out


def run_alone(exe, cwd, env, case, timeouts, log):
    """Runs one case in a process of its own; returns whether it passed."""
    o = run(exe, cwd, env, [case], timeouts)
    passed = o.code == 0
    if not passed:
        log.append("\n".join(o.output))
    return passed


def culprits(exe, cwd, env, cases, timeouts, log):
    """The cases that fail alone among cases whose process failed outside any
    case, found by halving: a half whose process ends clean is cleared."""
    if len(cases) == 1:
        return [] if run_alone(exe, cwd, env, cases[0], timeouts, log) else cases
    o = run(exe, cwd, env, cases, timeouts)
    if o.code == 0 and not o.late:
        return []
    half = len(cases) // 2
    return culprits(exe, cwd, env, cases[:half], timeouts, log) + culprits(exe, cwd, env, cases[half:], timeouts,
                                                                           log)


def run_shard(exe, cwd, env, cases, timeouts, label, alone):
    """Runs one shard's cases; returns (log text, cases that failed and passed
    when run again, cases that failed again, skipped count)."""
    log = []
    if alone:
        # Declared up front: this program's cases cannot share one process here.
        broken = [c for c in cases if not run_alone(exe, cwd, env, c, timeouts, log)]
        log.append(f"  {label}: {len(cases) - len(broken)} of {len(cases)} passed, one process each")
        return "\n".join(log), [], broken, 0
    pending, failed, skipped, outside, seconds, processes = list(cases), [], 0, [], 0.0, 0
    while pending:
        o = run(exe, cwd, env, pending, timeouts)
        processes += 1
        seconds += o.seconds
        failed += [c for c in pending if o.ended.get(c) == "FAILED"]
        skipped += sum(1 for c in pending if o.ended.get(c) == "SKIPPED")
        if o.cut:
            failed.append(o.cut)
        rest = [c for c in pending if c not in o.ended and c != o.cut]
        # A report after the last case, or an end between cases or at start.
        if o.late or (o.code != 0 and not o.cut and (rest or not any(o.ended.get(c) == "FAILED" for c in pending))):
            outside.append(f"exit {o.code}")
        if o.code != 0 or o.cut:
            log.append("\n".join(o.output))
        if len(rest) == len(pending):
            # No case ran: each runs alone below.
            failed += rest
            break
        pending = rest
    if not failed and not outside:
        extra = f", {processes} processes" if processes > 1 else ""
        return f"  {label}: {len(cases)} passed{extra} ({seconds:.1f} s)", [], [], skipped
    log.append(f"  {label}: failed ({', '.join(failed + outside)})"
               + (f"; running {len(failed)} again, each alone" if failed else ""))
    broken = [c for c in failed if not run_alone(exe, cwd, env, c, timeouts, log)]
    flaky = [c for c in failed if c not in broken]
    if outside:
        # The others are halved until the cases that fail alone are named.
        others = [c for c in cases if c not in failed]
        log.append(f"  {label}: looking for the cause of {', '.join(outside)} among {len(others)} cases")
        broken += culprits(exe, cwd, env, others, timeouts, log) if others else []
    if outside and not broken:
        flaky.append(f"{label} ({', '.join(outside)} with its cases in one process; each passed alone)")
    return "\n".join(log), flaky, broken, skipped


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build_dir")
    parser.add_argument("-j", "--jobs", type=int, default=len(os.sched_getaffinity(0)),
                        help="test programs to run at once (default: the usable cores)")
    parser.add_argument("--alone", action="append", default=[],
                        help="a test program whose cases run one process each")
    known, rest = parser.parse_known_args()
    programs = group(select(known.build_dir, rest))
    jobs = max(1, known.jobs)
    total = sum(len(p["cases"]) for p in programs.values())
    work = shards(programs, past_costs(known.build_dir), jobs)
    displays = [d for d in os.environ.get("DZ_DISPLAYS", "").split(",") if d] or [os.environ.get("DISPLAY", "")]
    gui = sum(1 for p in programs.values() if p["display"])
    print(f"{total} cases in {len(programs)} test programs ({gui} on displays), {len(work)} processes, "
          f"{jobs} at a time" + (f", {len(displays)} displays" if gui else ""), flush=True)
    free = queue.Queue()
    for d in displays:
        free.put(d)

    def job(item):
        _, (exe, cwd), p, cases, label = item
        alone = os.path.basename(exe) in known.alone
        if not p["display"]:
            return run_shard(exe, cwd, p["env"], cases, p["timeouts"], label, alone)
        display = free.get()
        try:
            env = {**p["env"], "DISPLAY": display} if display else p["env"]
            return run_shard(exe, cwd, env, cases, p["timeouts"], label, alone)
        finally:
            free.put(display)

    flaky, broken, skipped = [], [], 0
    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for log, f, b, s in pool.map(job, work):
            print(log, flush=True)
            flaky += f
            broken += b
            skipped += s
    for case in flaky:
        print(f"failed once, passed when run again: {case}")
    for case in broken:
        print(f"FAILED: {case}")
    bad = len(broken) + (len(flaky) if os.environ.get("DZ_RERUN_FAILS", "1") != "0" else 0)
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    print(f"{total - len(broken) - len(flaky)} of {total} passed ({skipped} skipped), {len(broken)} failed, "
          f"{len(flaky)} passed only when run again; {time.monotonic() - started:.0f} s, "
          f"{used.ru_utime + used.ru_stime:.0f} CPU-s")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
