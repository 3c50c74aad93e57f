"""The save file and the pictures under attack, in a real terminal: odd
files where plain ones are read, a planted link where the save is written."""

import os
import socket
import stat
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_harness import Pane, check, main  # noqa: E402

TRAP = "Latasitko pelin jota ei ole?"


def make_special(path, kind):
    if kind == "fifo":
        os.mkfifo(path)
    elif kind == "socket":
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.bind(path)
        s.close()
    else:
        os.symlink("/dev/zero", path)


def still_special(path, kind):
    mode = os.lstat(path).st_mode
    if kind == "fifo":
        return stat.S_ISFIFO(mode)
    if kind == "socket":
        return stat.S_ISSOCK(mode)
    return os.readlink(path) == "/dev/zero"


def answer_no_and_leave(p):
    p.type("e")
    p.keys("Enter")
    check(p.exit_status() == 0, "exit status not 0", p)
    p.wait_for("Kiitos kun pelasit")


def special_save_goes_to_the_trap(binary):
    for kind in ("fifo", "socket", "devzero"):
        with Pane(f"special-save-{kind}", binary) as p:
            save = os.path.join(p.workdir, "save1.tlk")
            make_special(save, kind)
            p.run_game("NOFOTO")
            p.wait_for("LATAA PELI")
            p.keys("Down", "Enter")
            start = time.monotonic()
            p.wait_for(TRAP, timeout=1.0)
            check(time.monotonic() - start < 1.0, f"{kind}: the trap came late", p)
            answer_no_and_leave(p)
            check(still_special(save, kind), f"{kind}: save1.tlk was changed", p)


def special_picture_goes_to_the_trap(binary):
    for kind in ("fifo", "socket", "devzero"):
        with Pane(f"special-picture-{kind}", binary) as p:
            picture = os.path.join(p.workdir, "aloku2.pcx")
            make_special(picture, kind)
            p.run_game()
            p.wait_for(TRAP, timeout=1.0)
            answer_no_and_leave(p)
            check(still_special(picture, kind), f"{kind}: aloku2.pcx was changed", p)


def planted_link_is_not_written_through(binary):
    with Pane("planted-link", binary) as p:
        victim = os.path.join(p.workdir, "victim.txt")
        with open(victim, "w") as f:
            f.write("the player's own file\n")
        os.symlink("victim.txt", os.path.join(p.workdir, "save1.tlk.new"))
        p.run_game("NOFOTO")
        p.wait_for("UUSI PELI")
        p.keys("Enter")
        p.wait_for("Tallenna peli")
        p.keys(*["Down"] * 10, "Enter")  # Tallenna peli
        save = os.path.join(p.workdir, "save1.tlk")
        p.wait_until(lambda: os.path.exists(save), "save1.tlk")
        with open(victim, "rb") as f:
            check(f.read() == b"the player's own file\n", "the victim was written through the link", p)
        check(stat.S_ISREG(os.lstat(save).st_mode), "save1.tlk is not a regular file", p)
        with open(save, "rb") as f:
            check(f.read().startswith(b"14,14,14,"), "save1.tlk does not hold the save", p)


TESTS = {f.__name__: f for f in [special_save_goes_to_the_trap, special_picture_goes_to_the_trap,
                                  planted_link_is_not_written_through]}

if __name__ == "__main__":
    main(TESTS)
