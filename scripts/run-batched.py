#!/usr/bin/env python3
"""Runs the GoogleTest cases that a CTest selection names, one process per
test program instead of one per case.

Under the sanitizers a GUI test program takes seconds to start: the toolkit
allocates a great deal while it starts, and every allocation is unwound.
CTest starts each case on its own; here each program starts once and runs all
of its selected cases. A case that fails is run again alone, to tell a lasting
failure from one that depends on the machine's load; the first fails the run,
the second too with DZ_RERUN_FAILS=1. A program that fails outside any case (a leak or
sanitizer report at exit) runs each of its cases alone, to name the case.
Programs run side by side, one on each display that scripts/with-displays.py
started (DZ_DISPLAYS).

usage: run-batched.py <build dir> [--alone PROGRAM]... [ctest selection arguments...]
"""
import argparse
import concurrent.futures
import json
import os
import queue
import re
import subprocess
import sys
import time

FAILED = re.compile(r"^\[  FAILED  \] ([^ ,]+?)(?:, where .*)?(?: \(\d+ ms\))?$")


def select(build_dir, args):
    out = subprocess.run(["ctest", "--test-dir", build_dir, "-N", "--show-only=json-v1", *args],
                         check=True, capture_output=True, text=True).stdout
    return json.loads(out).get("tests", [])


def properties(test):
    return {p["name"]: p["value"] for p in test.get("properties", [])}


def group(tests):
    """Test programs in first-seen order, each with its working folder,
    environment, time limit and case names."""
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
        p = programs.setdefault(key, {"cases": [], "env": {}, "timeout": 0.0})
        p["cases"].append(filters[0][len("--gtest_filter="):])
        for e in props.get("ENVIRONMENT", []):
            name, _, value = e.partition("=")
            p["env"][name] = value
        p["timeout"] += float(props.get("TIMEOUT", 300))
    return programs


def run(exe, cwd, env, cases, timeout):
    started = time.monotonic()
    try:
        proc = subprocess.run([exe, "--gtest_filter=" + ":".join(cases), "--gtest_also_run_disabled_tests"],
                              cwd=cwd, env={**os.environ, **env}, capture_output=True, text=True,
                              errors="replace", timeout=timeout)
        output, code = proc.stdout + proc.stderr, proc.returncode
    except subprocess.TimeoutExpired as e:
        output = (e.stdout or b"").decode(errors="replace") if isinstance(e.stdout, bytes) else (e.stdout or "")
        output += f"\n*** timed out after {timeout:.0f} s\n"
        code = -1
    failed = sorted({m.group(1) for line in output.splitlines() if (m := FAILED.match(line.strip()))})
    return code, failed, output, time.monotonic() - started


def run_program(exe, cwd, p, display, alone):
    """Runs one program's cases on one display; returns (log text, cases that
    failed and passed when run again, cases that failed again)."""
    env = {**p["env"], "DISPLAY": display} if display else p["env"]
    cases = p["cases"]
    name = os.path.basename(exe)
    log = []
    if alone:
        # Declared up front: this program's cases cannot share one process here.
        broken = []
        for case in cases:
            code, _, output, _ = run(exe, cwd, env, [case], float(300))
            if code != 0:
                log.append(output)
                broken.append(case)
        log.append(f"  {name}: {len(cases) - len(broken)} of {len(cases)} passed, one process each")
        return "\n".join(log), [], broken
    code, failed, output, seconds = run(exe, cwd, env, cases, min(p["timeout"], 3600))
    if code == 0:
        return f"  {name}: {len(cases)} passed ({seconds:.1f} s)", [], []
    log.append(output)
    # A program that failed outside any case runs each of its cases alone, to
    # name the case; a case that passes then is still reported and fails the run.
    again = failed if failed else cases
    log.append(f"  {name}: failed ({', '.join(failed) if failed else f'exit {code}'}); "
               f"running {len(again)} again, each alone")
    flaky, broken = [], []
    for case in again:
        code2, _, output2, _ = run(exe, cwd, env, [case], float(300))
        if code2 == 0:
            flaky.append(case)
        else:
            log.append(output2)
            broken.append(case)
    if not failed and not broken:
        flaky = [f"{name} (exit {code} with all its cases in one process; each passed alone)"]
    return "\n".join(log), flaky, broken


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build_dir")
    parser.add_argument("--alone", action="append", default=[],
                        help="a test program whose cases run one process each")
    known, rest = parser.parse_known_args()
    programs = group(select(known.build_dir, rest))
    total = sum(len(p["cases"]) for p in programs.values())
    # One worker per display (scripts/with-displays.py), each program on one.
    displays = [d for d in os.environ.get("DZ_DISPLAYS", "").split(",") if d] or [os.environ.get("DISPLAY", "")]
    print(f"{total} cases in {len(programs)} test programs, one process each, on {len(displays)} displays",
          flush=True)
    free = queue.Queue()
    for d in displays:
        free.put(d)

    def job(item):
        (exe, cwd), p = item
        display = free.get()
        try:
            return run_program(exe, cwd, p, display, os.path.basename(exe) in known.alone)
        finally:
            free.put(display)

    flaky, broken = [], []
    # Longest first, so that no long program starts last.
    order = sorted(programs.items(), key=lambda kv: -len(kv[1]["cases"]))
    with concurrent.futures.ThreadPoolExecutor(max_workers=len(displays)) as pool:
        for log, f, b in pool.map(job, order):
            print(log, flush=True)
            flaky += f
            broken += b
    for case in flaky:
        print(f"failed once, passed when run again: {case}")
    for case in broken:
        print(f"FAILED: {case}")
    bad = len(broken) + (len(flaky) if os.environ.get("DZ_RERUN_FAILS") == "1" else 0)
    print(f"{total - len(broken) - len(flaky)} of {total} passed, {len(broken)} failed, "
          f"{len(flaky)} passed only when run again")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
