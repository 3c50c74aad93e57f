#!/usr/bin/env python3
"""Benchmarks of the real game in a pseudo-terminal of 80 x 25, and of its
window on a private X server (Xvfb) where Xvfb and xdotool are installed.

Prints: start-up time to the title screen, CPU used while waiting 5 s on
the main menu, the game screen and a typed-line prompt, bytes sent to the
terminal for one menu step and for a full screen, the time from a key to
the finished screen update (median and worst), and peak memory; then for
the window: start-up until it is shown, CPU used while waiting 5 s at the
title and on the game screen, and peak memory.

Usage: tools/bench.py [path/to/valtakoura]
"""
import fcntl
import os
import pty
import select
import shutil
import subprocess
import statistics
import struct
import sys
import tempfile
import termios
import time

# Arrows as a terminal in keypad transmit mode (which the game turns on) sends them.
UP, DOWN, ENTER, ESC = b"\x1bOA", b"\x1bOB", b"\r", b"\x1b"
TICKS = os.sysconf("SC_CLK_TCK")


class Game:
    def __init__(self, binary):
        self.workdir = tempfile.mkdtemp(prefix="valtakoura-bench-")
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(self.workdir)
            env = dict(os.environ, TERM="xterm-256color", VALTAKOURA_CLOCK="43200")
            os.execve(binary, [binary, "NOFOTO"], env)
        self.pid, self.fd = pid, fd
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.started = time.monotonic()
        self.out = bytearray()

    def read_until_quiet(self, quiet=0.15, limit=10.0):
        """Reads until nothing has come for `quiet` seconds; returns the bytes
        and the time the last of them arrived."""
        got, last = bytearray(), None
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.fd], [], [], quiet)
            if not ready:
                if got:
                    break
                continue
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            got += chunk
            last = time.monotonic()
        self.out += got
        return bytes(got), last

    def wait_for(self, text, limit=10.0):
        deadline = time.monotonic() + limit
        while text not in self.out and time.monotonic() < deadline:
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if ready:
                self.out += os.read(self.fd, 65536)
        if text not in self.out:
            raise SystemExit(f"timed out waiting for {text!r}")
        return time.monotonic()

    def send(self, data):
        os.write(self.fd, data)

    def cpu_seconds(self):
        return cpu_seconds(self.pid)

    def peak_kib(self):
        return peak_kib(self.pid)

    def idle_cpu(self, seconds=5.0):
        before = self.cpu_seconds()
        time.sleep(seconds)
        return self.cpu_seconds() - before

    def close(self):
        try:
            os.kill(self.pid, 15)
            os.waitpid(self.pid, 0)
        except OSError:
            pass


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def peak_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def window_bench(binary):
    if not (shutil.which("Xvfb") and shutil.which("xdotool")):
        print("window: not measured (needs Xvfb and xdotool)")
        return
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    workdir = tempfile.mkdtemp(prefix="valtakoura-bench-window-")
    env = {k: v for k, v in os.environ.items() if k != "WAYLAND_DISPLAY"}
    env.update(DISPLAY=":" + number.decode().strip(), SDL_AUDIODRIVER="dummy", VALTAKOURA_CLOCK="43200")
    game = None
    try:
        started = time.monotonic()
        game = subprocess.Popen([binary, "--window", "NOFOTO"], cwd=workdir, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        window = None
        while window is None and time.monotonic() < started + 10:
            # xdotool's own --sync looks only twice a second.
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Valtakoura II$"],
                                   env=env, capture_output=True, text=True)
            window = (found.stdout.split() or [None])[0]
            if window is None:
                time.sleep(0.005)
        shown = time.monotonic()
        if window is None:
            raise SystemExit("window: none came up")
        print(f"window: start-up until it is shown: {(shown - started) * 1000:.0f} ms")
        time.sleep(0.5)
        before = cpu_seconds(game.pid)
        time.sleep(5)
        print(f"window: CPU while waiting 5 s at the title: {(cpu_seconds(game.pid) - before) * 1000:.0f} ms")
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, check=True)
        subprocess.run(["xdotool", "key", "Return"], env=env, check=True)
        time.sleep(0.5)
        before = cpu_seconds(game.pid)
        time.sleep(5)
        print(f"window: CPU while waiting 5 s on the game screen: {(cpu_seconds(game.pid) - before) * 1000:.0f} ms")
        # The prompt's cursor blinks: the window wakes only at its turns.
        subprocess.run(["xdotool", "key", "Escape"], env=env, check=True)
        time.sleep(0.5)
        before = cpu_seconds(game.pid)
        time.sleep(5)
        print(f"window: CPU while waiting 5 s at a typed-line prompt: {(cpu_seconds(game.pid) - before) * 1000:.0f} ms")
        print(f"window: peak memory: {peak_kib(game.pid)} KiB")
    finally:
        if game and game.poll() is None:
            game.kill()
            game.wait()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(workdir, ignore_errors=True)


def main():
    binary = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/src/valtakoura")
    g = Game(binary)
    try:
        ready = g.wait_for(b"EXIT")
        g.read_until_quiet()
        print(f"start-up to the title screen: {(ready - g.started) * 1000:.1f} ms")
        print(f"CPU while waiting 5 s on the main menu: {g.idle_cpu() * 1000:.0f} ms")

        g.send(DOWN)
        step, _ = g.read_until_quiet()
        g.send(UP)
        g.read_until_quiet()
        print(f"bytes for one menu step: {len(step)}")

        latencies = []
        for i in range(300):
            sent = time.monotonic()
            g.send(DOWN if i % 2 == 0 else UP)
            _, last = g.read_until_quiet(quiet=0.02)
            if last:
                latencies.append((last - sent) * 1000)
        print(f"key to finished update over {len(latencies)} keys: median {statistics.median(latencies):.2f} ms,"
              f" worst {max(latencies):.2f} ms")

        g.send(ENTER)
        full, _ = g.read_until_quiet()
        print(f"bytes for a full screen (title to game screen): {len(full)}")
        print(f"CPU while waiting 5 s on the game screen: {g.idle_cpu() * 1000:.0f} ms")

        g.send(ESC)
        g.read_until_quiet()
        print(f"CPU while waiting 5 s at a typed-line prompt: {g.idle_cpu() * 1000:.0f} ms")
        print(f"peak memory: {g.peak_kib()} KiB")
    finally:
        g.close()
    window_bench(binary)


if __name__ == "__main__":
    main()
