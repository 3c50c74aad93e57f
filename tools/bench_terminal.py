#!/usr/bin/env python3
"""What the terminal back end costs: CPU while the game waits on the main
menu, and bytes sent to the terminal for one menu step against a whole
screen. Runs the game in a pseudo-terminal of 80 x 25 (xterm-256color).

Usage: tools/bench_terminal.py [path/to/valtakoura] [seconds to idle, 5]
"""
import fcntl
import os
import pty
import select
import struct
import sys
import tempfile
import termios
import time

TICKS = os.sysconf("SC_CLK_TCK")
DOWN = b"\x1bOB"  # keypad transmit mode is on while the game runs


def set_size(fd, cols, rows):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))


def read_until_quiet(fd, quiet=0.3, limit=5.0):
    """All output until nothing has come for `quiet` seconds."""
    data = b""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], quiet)
        if not ready:
            break
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        data += chunk
    return data


def cpu_seconds(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    binary = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build", "src", "valtakoura"))
    idle = float(sys.argv[2]) if len(sys.argv) > 2 else 5.0
    workdir = tempfile.mkdtemp(prefix="valtakoura-bench-")
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(workdir)
        env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", VALTAKOURA_CLOCK="43200")
        os.execve(binary, [binary, "NOFOTO"], env)
    set_size(fd, 80, 25)
    started = time.monotonic()
    first = b""
    while "UUSI PELI".encode() not in first and time.monotonic() - started < 5:
        first += read_until_quiet(fd, 0.01)
    to_title = time.monotonic() - started
    first += read_until_quiet(fd)

    before = cpu_seconds(pid)
    waited = read_until_quiet(fd, idle + 1, idle)  # nothing should come
    cpu = cpu_seconds(pid) - before

    steps = []
    for _ in range(5):
        os.write(fd, DOWN)
        steps.append(len(read_until_quiet(fd)))

    # A resize repaints everything.
    set_size(fd, 81, 25)
    read_until_quiet(fd)
    set_size(fd, 80, 25)
    repaint = len(read_until_quiet(fd))

    os.kill(pid, 15)
    os.waitpid(pid, 0)

    print(f"title screen shown after     {to_title * 1000:.0f} ms")
    print(f"CPU while idle {idle:.0f} s on menu  {cpu * 1000:.0f} ms "
          f"({len(waited)} bytes written meanwhile)")
    print(f"bytes for one menu step       {min(steps)}..{max(steps)} (5 steps)")
    print(f"bytes for the first screen    {len(first)}")
    print(f"bytes for a full repaint      {repaint} (after a resize)")


if __name__ == "__main__":
    main()
