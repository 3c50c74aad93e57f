"""The save file and the pictures under attack, in a real terminal: odd
files where plain ones are read, a planted link where the save is written,
a save that cannot be written at all."""

import os
import shutil
import socket
import stat
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_harness import Pane, check, inside_fsync, main  # noqa: E402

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
            # No installed picture to fall back on: the name in the current
            # directory is the one opened.
            nothing = os.path.join(p.workdir, "no-pictures")
            os.mkdir(nothing)
            p.run_game(env={"VALTAKOURA_DATA_DIR": nothing})
            # On the picture screen, where the text stands among the pixels.
            p.wait_for("Latasitko", timeout=1.0)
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


def _save_from_the_game_screen(p):
    p.wait_for("UUSI PELI")
    p.keys("Enter")
    p.wait_for("Tallenna peli")
    p.keys("Up", "Up", "Enter")  # Tallenna peli


def _fails_and_plays_on(p, reason, save, old):
    p.wait_for("Peliä ei voitu tallentaa!")
    check(p.row(2).startswith(reason), f"the reason is not {reason!r}", p)
    p.keys("x")
    p.wait_for("Tallenna peli")
    check(p.row(1).startswith("Viikko  1"), "not back on the game screen", p)
    check("Latasitko" not in "\n".join(p.text()), "the error trap came", p)
    with open(save, "rb") as f:
        check(f.read() == old, "the old save was changed", p)
    left = [n for n in os.listdir(os.path.dirname(save)) if n.startswith("save1.tlk.")]
    check(not left, f"a temporary file was left: {left}", p)


OLD_SAVE = b"the old save\r\n"


def save_in_a_read_only_directory(binary):
    with Pane("read-only-save", binary) as p:
        saves = os.path.join(p.workdir, "saves")
        os.mkdir(saves)
        save = os.path.join(saves, "save1.tlk")
        with open(save, "wb") as f:
            f.write(OLD_SAVE)
        os.chmod(saves, 0o555)
        # Root writes anywhere: the game runs without the capabilities that
        # let it pass over the permission bits.
        prefix = "setpriv --bounding-set=-dac_override,-dac_read_search" if os.geteuid() == 0 else ""
        p.run_game("NOFOTO", env={"VALTAKOURA_SAVE_DIR": saves}, prefix=prefix)
        _save_from_the_game_screen(p)
        _fails_and_plays_on(p, "Ei käyttöoikeutta", save, OLD_SAVE)
        # Once the directory may be written, the next save goes through.
        os.chmod(saves, 0o777)
        p.keys("Enter")  # the highlight stayed on Tallenna peli
        p.wait_until(lambda: open(save, "rb").read().startswith(b"14,14,14,"), "the second save")
        p.wait_for("Tallenna peli")
        check("Peliä ei voitu" not in "\n".join(p.text()), "the second save failed", p)


def save_on_a_full_disk(binary):
    with Pane("full-disk-save", binary) as p:
        save = os.path.join(p.workdir, "save1.tlk")
        with open(save, "wb") as f:
            f.write(OLD_SAVE)
        # Not a byte more may be written: what a full disk or a quota does.
        p.run_game("NOFOTO", prefix="ulimit -f 0;")
        _save_from_the_game_screen(p)
        _fails_and_plays_on(p, "Tiedosto on liian suuri", save, OLD_SAVE)
        p.keys("Escape")
        p.wait_for("Oletko varma")
        p.type("k")
        p.keys("Enter")
        check(p.exit_status() == 0, "exit status not 0", p)


def save_with_a_name_too_long(binary):
    """The system's reason in the game's own language: a Finnish game says
    in Finnish that a name is too long, not "File name too long"."""
    with Pane("long-name-save", binary) as p:
        p.run_game("NOFOTO", env={"VALTAKOURA_SAVE_DIR": os.path.join(p.workdir, "x" * 300)})
        _save_from_the_game_screen(p)
        p.wait_for("Peliä ei voitu tallentaa!")
        check(p.row_is(2, "Tiedoston tai hakemiston nimi on liian pitkä"), "the reason is not in Finnish", p)
        p.keys("x")
        p.wait_for("Tallenna peli")


def trap_keeps_the_save_it_could_not_read(binary):
    """A save the player cannot read sends LATAA PELI to the trap; its yes
    keeps that file as save1.tlk.bak, as its last line says."""
    with Pane("unreadable-save", binary) as p:
        save = os.path.join(p.workdir, "save1.tlk")
        with open(save, "wb") as f:
            f.write(OLD_SAVE)
        os.chmod(save, 0)
        with open(save + ".bak", "wb") as f:
            f.write(b"an older backup\r\n")
        prefix = "setpriv --bounding-set=-dac_override,-dac_read_search" if os.geteuid() == 0 else ""
        p.run_game("NOFOTO", prefix=prefix)
        p.wait_for("LATAA PELI")
        p.keys("Down", "Enter")
        p.wait_for("Haluatko tallentaa pelisi? (k/e)")
        lines = [line.rstrip() for line in p.text()]
        asked = lines.index("Haluatko tallentaa pelisi? (k/e)")
        check(lines[asked + 1:asked + 3] == ["Jos tallennat, vanha tallennus säilyy tiedostossa save1.tlk.bak.", "???"],
              "the note on the old save is not the trap's last line", p)
        p.type("k")
        p.keys("Enter")
        p.wait_for("Kiitos kun pelasit")
        check(p.exit_status() == 0, "exit status not 0", p)
        os.chmod(save + ".bak", 0o644)
        with open(save + ".bak", "rb") as f:
            check(f.read() == OLD_SAVE, "save1.tlk.bak does not hold the save that was there", p)
        with open(save, "rb") as f:
            check(f.read().startswith(b"14,14,14,"), "save1.tlk does not hold the trap's save", p)


def _temporary_files(saves):
    return [n for n in os.listdir(saves) if n.startswith("save1.tlk.")]


def two_games_save_into_one_directory(binary):
    """One game is held inside the fsync of its new save while another game
    saves into the same directory: both saves go through, and the one put
    in place last is the save."""
    saves = tempfile.mkdtemp(prefix="vk-shared-saves-")
    try:
        with Pane("slow-save", binary) as slow, Pane("quick-save", binary) as quick:
            slow.run_game("NOFOTO", env={"VALTAKOURA_SAVE_DIR": saves},
                          prefix="strace -f -o /dev/null -e trace=fsync -e inject=fsync:delay_enter=3000000")
            slow.wait_for("UUSI PELI")
            slow.keys("Enter")
            slow.wait_for("Seuraava viikko")
            slow.keys(*["Up"] * 7, "Enter")  # Verot/tullit/lisät: this game's save differs
            slow.wait_for("Veroprosentti on")
            slow.keys("Right", "Right", "Escape")
            slow.wait_for("Seuraava viikko")
            slow.keys(*["Down"] * 5, "Enter")  # Tallenna peli
            pid = slow.game_pid()
            slow.wait_until(lambda: inside_fsync(pid) and _temporary_files(saves), "the slow save to be held")
            held = _temporary_files(saves)

            quick.run_game("NOFOTO", env={"VALTAKOURA_SAVE_DIR": saves})
            quick.wait_for("UUSI PELI")
            quick.keys("Enter")
            quick.wait_for("Seuraava viikko")
            quick.keys(*["Down"] * 10, "Enter")  # Tallenna peli
            save = os.path.join(saves, "save1.tlk")
            quick.wait_until(lambda: os.path.exists(save), "the quick save")
            with open(save, "rb") as f:
                quick_save = f.read()
            check(inside_fsync(pid), "the slow save was no longer held when the quick one was done", slow)
            check(set(held) <= set(_temporary_files(saves)), "the quick save removed the slow one's file", quick)
            check("Peliä ei voitu" not in "\n".join(quick.text()), "the quick save failed", quick)

            slow.wait_until(lambda: open(save, "rb").read() != quick_save, "the slow save in place", timeout=10)
            slow.wait_until(lambda: not inside_fsync(pid), "the slow save to end", timeout=10)
            slow.wait_for("Seuraava viikko")
            check("Peliä ei voitu" not in "\n".join(slow.text()), "the slow save failed", slow)
            with open(save, "rb") as f:
                check(f.read().startswith(b"14,14,14,"), "save1.tlk does not hold a save", slow)
            check(not _temporary_files(saves), f"a temporary file was left: {_temporary_files(saves)}", slow)
    finally:
        shutil.rmtree(saves, ignore_errors=True)


TESTS = {f.__name__: f for f in [special_save_goes_to_the_trap, special_picture_goes_to_the_trap,
                                  planted_link_is_not_written_through, save_in_a_read_only_directory,
                                  save_on_a_full_disk, save_with_a_name_too_long, trap_keeps_the_save_it_could_not_read,
                                  two_games_save_into_one_directory]}

if __name__ == "__main__":
    main(TESTS)
