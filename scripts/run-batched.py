#!/usr/bin/env python3
"""Runs the GoogleTest cases that a CTest selection names, one process per
test program instead of one per case.

Under the sanitizers a GUI test program takes seconds to start: the toolkit
allocates a great deal while it starts, and every allocation is unwound.
CTest starts each case on its own; here each program starts once and runs all
of its selected cases. A case that fails is run again alone; the run fails
when it fails again. A program that fails outside any case (a leak or
sanitizer report at exit) runs each of its cases alone; the run fails when one
of them fails.

usage: run-batched.py <build dir> [ctest selection arguments...]
"""
import json
import os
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


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    build_dir, args = sys.argv[1], sys.argv[2:]
    programs = group(select(build_dir, args))
    total = sum(len(p["cases"]) for p in programs.values())
    print(f"{total} cases in {len(programs)} test programs, one process each", flush=True)
    flaky, broken = [], []
    for (exe, cwd), p in programs.items():
        cases = p["cases"]
        code, failed, output, seconds = run(exe, cwd, p["env"], cases, min(p["timeout"], 3600))
        name = os.path.basename(exe)
        if code == 0:
            print(f"  {name}: {len(cases)} passed ({seconds:.1f} s)", flush=True)
            continue
        print(output)
        # A program that failed outside any case runs each of its cases alone.
        again = failed if failed else cases
        broken_before = len(broken)
        print(f"  {name}: failed ({', '.join(failed) if failed else f'exit {code}'}); "
              f"running {len(again)} again, each alone", flush=True)
        for case in again:
            code2, _, output2, _ = run(exe, cwd, p["env"], [case], float(300))
            if code2 == 0:
                if failed:
                    flaky.append(case)
            else:
                print(output2)
                broken.append(case)
        if not failed and len(broken) == broken_before:
            # Every case passed alone, as CTest runs them: what failed was the
            # sum of them in one process (a sanitizer's own limit, say).
            flaky.append(f"{name} (exit {code} with all its cases in one process)")
    for case in flaky:
        print(f"failed once, passed when run again: {case}")
    for case in broken:
        print(f"FAILED: {case}")
    print(f"{total - len(broken)} of {total} passed" if not broken else f"{len(broken)} failed")
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
