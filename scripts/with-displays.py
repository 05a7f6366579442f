#!/usr/bin/env python3
"""Runs a command with several virtual X displays, so that GUI test cases can
run side by side, each on a display of its own.

Starts N Xvfb servers (each picks a free display number and reports it once it
accepts clients), writes a CTest resource file with one "displays"
slot per server, and runs the command with:
  DZ_DISPLAYS        the display names, comma-separated (":101,:102")
  DZ_RESOURCE_FILE   that file, for CTest's resource option
  DISPLAY            the first display, for anything that wants just one
The servers are stopped when the command ends.

usage: with-displays.py <count> <command> [arguments...]
"""
import json
import os
import select
import signal
import subprocess
import sys
import tempfile

SCREEN = "1280x1024x24"
START_DEADLINE = 120  # seconds; a server normally answers within one


def start(count):
    servers = []
    for _ in range(count):
        read_end, write_end = os.pipe()
        proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN, "-nolisten", "tcp", "-ac",
             "+extension", "GLX", "+render", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        servers.append((proc, read_end))
    displays = []
    for proc, read_end in servers:
        # The server writes its number once it is ready; EOF means it died.
        with os.fdopen(read_end) as f:
            ready, _, _ = select.select([f], [], [], START_DEADLINE)
            number = f.readline().strip() if ready else ""
        if not number:
            raise SystemExit(f"Xvfb did not start (exit {proc.poll()})")
        displays.append(number)
    return [p for p, _ in servers], displays


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    count = max(1, int(sys.argv[1]))
    procs, numbers = start(count)
    layout = tempfile.NamedTemporaryFile("w", prefix="dz-displays-", suffix=".json", delete=False)
    try:
        json.dump({"version": {"major": 1, "minor": 0},
                   "local": [{"displays": [{"id": n, "slots": 1} for n in numbers]}]}, layout)
        layout.close()
        env = dict(os.environ, DZ_DISPLAYS=",".join(":" + n for n in numbers),
                   DZ_RESOURCE_FILE=layout.name, DISPLAY=":" + numbers[0])
        child = subprocess.Popen(sys.argv[2:], env=env)
        # Pass a termination on to the command, then clean up below.
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal.signal(sig, lambda s, _f: child.send_signal(s))
        return child.wait()
    finally:
        for p in procs:
            p.terminate()
        for p in procs:
            try:
                p.wait(timeout=30)
            except subprocess.TimeoutExpired:
                p.kill()
        os.unlink(layout.name)


if __name__ == "__main__":
    sys.exit(main())
