"""The game's modules (window.so, alsa.so, pictures.so) missing or damaged,
in a scratch installation: the game never dies of one, its pictures are
never blank, and it says once, at the end, which module it did without and
why. A binary copied out of the build tree still finds the build's modules.

  python3 test_modules.py BUILD_DIRECTORY [test...]
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_install import Installation, shows_both_pictures  # noqa: E402
from test_pictures import is_picture, pictures_in_every_terminal  # noqa: E402
from tmux_harness import Pane, check, main  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
WITHOUT_PICTURES = "; the game drew its pictures in symbols of its own."


def damage(path, how, build):
    """Puts a damaged module at path; returns what the game says of it,
    after the path."""
    if os.path.isdir(path):
        os.rmdir(path)
    elif os.path.lexists(path):
        os.remove(path)
    if how == "missing":
        return None
    if how == "a directory":
        os.mkdir(path)
        return "is damaged: it is a directory"
    if how == "a FIFO":
        os.mkfifo(path)
        return "is damaged: it is not a regular file"
    if how == "another version":
        shutil.copy(os.path.join(build, "tests", "platform", "other_version", "pictures.so"), path)
        return "is from version 1.9.0 of the game"
    with open(path, "wb") as f:
        if how == "random bytes":
            f.write(os.urandom(40000))
            return "is damaged: it is not a shared object (no ELF header)"
        if how == "empty":
            return "is damaged: it is empty"
    # The rest of a module cut short: dlopen would map it past its end.
    shutil.copy(os.path.join(build, "modules", os.path.basename(path)), path)
    os.truncate(path, int(how.split()[-1]))
    return f"is damaged: it is cut short: {how.split()[-1]} bytes where its contents take"


def told_at_the_end(p):
    """The game's own lines after it gave the terminal back: the rows
    between the farewell and the shell's EXIT= line, wrapped rows joined."""
    rows = p.tmux("capture-pane", "-p", "-J").rstrip("\n").split("\n")
    end = next(i for i, line in enumerate(rows) if line.startswith("EXIT="))
    farewell = max((i for i, line in enumerate(rows[:end]) if "Kiitos kun pelasit" in line), default=-1)
    return [line for line in rows[farewell + 1:end] if line.startswith("valtakoura:")], rows[:end]


def leave_from_the_title(p):
    p.wait_for("UUSI PELI")
    p.keys(*["Down"] * 4, "Enter")  # EXIT
    check(p.exit_status() == 0, "the game did not end with status 0", p)


def every_damage_to_the_pictures_module_is_told(build):
    with Installation(build) as inst:
        module = inst._only("pictures.so")
        folder = os.path.dirname(module)
        # Where an installation was once searched too: never opened now.
        planted = os.path.join(inst.prefix, "modules")
        os.mkdir(planted)
        shutil.copy(os.path.join(build, "tests", "platform", "other_version", "pictures.so"), planted)
        for how in ("missing", "empty", "random bytes", "cut short to 40000", "another version", "a directory",
                    "a FIFO"):
            said = damage(module, how, build)
            with Pane("damaged-pictures", inst.binary) as p:
                p.run_game()
                shows_both_pictures(p)
                leave_from_the_title(p)
                notes, shown = told_at_the_end(p)
                first = f"valtakoura: no pictures.so in {folder}" if said is None else f"valtakoura: {module} {said}"
                check(len(notes) == 1 and notes[0].startswith(first) and notes[0].endswith(WITHOUT_PICTURES),
                      f"{how}: the game said {notes}, not once {first!r}...{WITHOUT_PICTURES!r}:\n" + "\n".join(shown))


def pictures_without_their_module_in_every_terminal(build):
    with Installation(build) as inst:
        os.remove(inst._only("pictures.so"))
        pictures_in_every_terminal(inst.binary)


def copied_binary_finds_the_builds_modules(build):
    scratch = tempfile.mkdtemp(prefix="vk-copied-")
    try:
        binary = os.path.join(scratch, "valtakoura")
        shutil.copy(os.path.join(build, "src", "valtakoura"), binary)
        with Pane("copied", binary) as p:
            # The pictures in the current directory, as a player's own are.
            for name in ("aloku.pcx", "aloku2.pcx"):
                shutil.copy(os.path.join(build, "assets", name), p.workdir)
            p.run_game()
            p.wait_until(lambda: is_picture(p), "the first picture")
            with open(f"/proc/{p.game_pid()}/maps") as f:
                maps = f.read()
            module = os.path.join(build, "modules", "pictures.so")
            check(os.path.realpath(module) in maps, f"{module} is not the module the copy opened:\n{maps}")
            p.keys("x")
            p.wait_until(lambda: is_picture(p), "the second picture")
            p.keys("x")
            leave_from_the_title(p)
            notes, shown = told_at_the_end(p)
            check(notes == [], "the copy missed a module:\n" + "\n".join(shown))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def window_module_cut_short_or_a_directory(build):
    """Asked for by name, a damaged window is told at once with status 1,
    where the game used to die of SIGBUS (status 135) or blame the build."""
    with Installation(build) as inst:
        module = inst._only("window.so")
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        for how in ("cut short to 8192", "a directory"):
            said = damage(module, how, build)
            r = subprocess.run([inst.binary, "--window", "NOFOTO"], stdin=subprocess.DEVNULL, capture_output=True,
                               text=True, env=env, timeout=20)
            want = f"valtakoura: cannot open the window: {module} {said}"
            lines = r.stderr.splitlines()
            check(r.returncode == 1 and len(lines) == 1 and lines[0].startswith(want)
                  and lines[0].endswith("; play in a terminal."),
                  f"{how}: status {r.returncode}, said {r.stderr!r}, not {want!r}")
        # Started as from a launcher, with a display and no terminal: the
        # terminal is tried next, and the window's trouble told after.
        r = subprocess.run([inst.binary, "NOFOTO"], stdin=subprocess.DEVNULL, capture_output=True, text=True,
                           env=dict(env, DISPLAY=":99"), timeout=20)
        want = f"valtakoura: {module} {said}; the game turned to the terminal instead."
        check(r.returncode == 1 and r.stderr.splitlines()[-1:] == [want], f"said {r.stderr!r}, not at the end {want!r}")


def sound_module_cut_short(build):
    """The first tone opens alsa.so: a recorded victory, replayed at once,
    plays its tune without sound where a cut module ended the game."""
    with Installation(build) as inst:
        module = inst._only("alsa.so")
        said = damage(module, "cut short to 8192", build)
        with Pane("damaged-sound", inst.binary) as p:
            p.run_game("--replay", os.path.join(HERE, "..", "replays", "won.rec"), "--speed", "max")
            check(p.exit_status(timeout=30) == 0, "the replay did not end with status 0", p)
            notes, shown = told_at_the_end(p)
            want = f"valtakoura: {module} {said}"
            check(len(notes) == 1 and notes[0].startswith(want) and notes[0].endswith("; the game played without sound."),
                  f"the game said {notes}, not once {want!r}:\n" + "\n".join(shown))


def no_foreign_noise_without_a_display(build):
    """SDL's drivers (Wayland's library: "XDG_RUNTIME_DIR is invalid or not
    set") print nothing of their own before the game's one line."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR")}
    r = subprocess.run([os.path.join(build, "src", "valtakoura"), "--window", "NOFOTO"], stdin=subprocess.DEVNULL,
                       capture_output=True, text=True, env=env, timeout=20)
    lines = r.stderr.splitlines()
    check(r.returncode == 1 and len(lines) == 1 and lines[0].startswith("valtakoura: "),
          f"status {r.returncode}, stderr {r.stderr!r}")


TESTS = {f.__name__: f for f in [every_damage_to_the_pictures_module_is_told,
                                  pictures_without_their_module_in_every_terminal,
                                  copied_binary_finds_the_builds_modules, window_module_cut_short_or_a_directory,
                                  sound_module_cut_short, no_foreign_noise_without_a_display]}

if __name__ == "__main__":
    main(TESTS)
