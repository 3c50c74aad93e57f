#!/usr/bin/env python3
"""The Debian package as a player gets it.

  python3 tests/package/test_package.py PACKAGE.deb [test...]

Its control data names the libraries it needs and its section; lintian finds
no errors in it; unpacked into a scratch root, the game runs from there with
its pictures, the man page renders without warnings and the launcher is a
valid desktop entry.
"""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from test_install import shows_both_pictures  # noqa: E402
from tmux_harness import Pane, check  # noqa: E402
from window_harness import WindowGame  # noqa: E402


def run(*args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


class Unpacked:
    """dpkg-deb -x into a scratch root."""

    def __init__(self, deb):
        self.root = tempfile.mkdtemp(prefix="vk-deb-")
        subprocess.run(["dpkg-deb", "-x", deb, self.root], check=True)

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.root, ignore_errors=True)


# What only the modules link: the game plays in the terminal without them.
MODULE_PACKAGES = ("libchafa0", "libglib2.0-0", "libsdl2-2.0-0", "libasound2")


def control_names_libraries_and_section(deb):
    info = run("dpkg-deb", "-I", deb).stdout
    fields = dict(line.strip().split(": ", 1) for line in info.splitlines() if line.startswith(" ") and ": " in line)
    # Worked out by dpkg-shlibdeps, with versions: Depends from the binary,
    # Recommends from the modules that open the window, play the tones and
    # draw the pictures, which a terminal-only install may leave out.
    def packages(field):
        return [d.split()[0] for d in fields.get(field, "").split(", ") if d.strip()]

    depends, recommends = packages("Depends"), packages("Recommends")
    for package in ("libc6", "libncursesw6", "libstdc++6"):
        check(package in depends, f"Depends lacks {package}:\n{info}")
    for package in MODULE_PACKAGES:
        check(package in recommends and package not in depends,
              f"{package} is not a Recommends of its own:\n{info}")
    check("(>=" in fields.get("Depends", "") and "(>=" in fields.get("Recommends", ""), f"no versions:\n{info}")
    check(fields.get("Section") == "games", f"section {fields.get('Section')!r}")
    check(fields.get("Package") == "valtakoura", f"package {fields.get('Package')!r}")
    check(fields.get("Description", "").strip() != "", "no description")


WINDOW_LIBRARIES = re.compile(r"lib(SDL2|pulse|X11|xcb|wayland)")


def terminal_game_links_no_window(deb):
    """The game links neither SDL2, ALSA nor chafa; its modules do."""
    with Unpacked(deb) as u:
        linked = run("ldd", u.path("usr", "games", "valtakoura")).stdout
        check(not WINDOW_LIBRARIES.search(linked) and "libasound" not in linked and "libchafa" not in linked,
              f"the terminal game links the window's, ALSA's or chafa's libraries:\n{linked}")
        modules = [os.path.join(d, f) for d, _, files in os.walk(u.path("usr", "lib")) for f in files if f.endswith(".so")]
        names = sorted(os.path.basename(m) for m in modules)
        check(names == ["alsa.so", "pictures.so", "window.so"], f"the modules are {names}")
        for module, library in (("window.so", "libSDL2"), ("alsa.so", "libasound"), ("pictures.so", "libchafa")):
            path = next(m for m in modules if m.endswith("/" + module))
            check(library in run("ldd", path).stdout, f"{module} does not link {library}")


def lintian_finds_no_errors(deb):
    r = run("lintian", "--fail-on", "error", deb)
    errors = [line for line in r.stdout.splitlines() if line.startswith("E:")]
    check(r.returncode == 0 and not errors, f"lintian:\n{r.stdout}{r.stderr}")


def unpacked_game_finds_its_pictures(deb):
    with Unpacked(deb) as u:
        binary = u.path("usr", "games", "valtakoura")
        check(os.access(binary, os.X_OK), "no /usr/games/valtakoura")
        check(os.path.isfile(u.path("usr", "share", "games", "valtakoura", "aloku.pcx")), "no pictures")
        check(os.path.isfile(u.path("usr", "share", "doc", "valtakoura", "copyright")), "no copyright file")
        for size in (48, 256):
            check(os.path.isfile(u.path("usr", "share", "icons", "hicolor", f"{size}x{size}", "apps", "valtakoura.png")),
                  f"no {size} px icon")
        with Pane("deb", binary) as p:
            p.run_game()
            shows_both_pictures(p)


def unpacked_game_speaks_english(deb):
    with Unpacked(deb) as u:
        check(os.path.isfile(u.path("usr", "share", "games", "valtakoura", "en.mo")), "no English catalogue")
        binary = u.path("usr", "games", "valtakoura")
        usage = run(binary, "--help").stdout
        check("Languages: fi en" in usage, f"--help does not list English:\n{usage}")
        with Pane("deb-en", binary) as p:
            p.run_game("--lang", "en", "NOFOTO")
            p.wait_for("NEW GAME")


def page_text(rendered):
    """The rendered page with its hyphenations joined (man breaks long words
    as "VALTA‐" / "KOURA")."""
    return re.sub(r"[\u2010-]\n\s*", "", rendered)


def man_page_renders(deb):
    with Unpacked(deb) as u:
        page = u.path("usr", "share", "man", "man6", "valtakoura.6.gz")
        env = dict(os.environ, MANWIDTH="80", LANG="C.UTF-8", MAN_KEEP_FORMATTING="")
        r = run("man", "--warnings", "-l", page, env=env)
        check(r.returncode == 0, f"man failed: {r.stderr}")
        check(r.stderr.strip() == "", f"man warns:\n{r.stderr}")
        for heading in ("SYNOPSIS", "OPTIONS", "KEYS", "SAVE FILE", "ENVIRONMENT", "FILES", "EXIT STATUS"):
            check(any(line.startswith(heading) for line in r.stdout.splitlines()), f"no {heading} section")
        for name in ("NOFOTO", "save1.tlk", "Seuraava viikko"):
            check(name in r.stdout, f"the page never names {name}")
        # Every option and environment variable that --help lists.
        usage = run(u.path("usr", "games", "valtakoura"), "--help").stdout
        names = set(re.findall(r"(?<![\w-])(--?[a-z][a-z-]*|[A-Z][A-Z0-9]*_[A-Z0-9_]+|COLORTERM)\b", usage))
        check("--help" in names and "VALTAKOURA_CLOCK" in names, f"the names were not read from --help:\n{usage}")
        missing = sorted(n for n in names if n not in page_text(r.stdout))
        check(not missing, f"--help lists {missing}, which the man page dist/valtakoura.6.in does not document")


def software_centres_list_it(deb):
    """The AppStream metadata, as appstreamcli checks an installed tree:
    no error or warning, its launcher there, screenshots and a rating."""
    with Unpacked(deb) as u:
        folder = u.path("usr", "share", "metainfo")
        found = os.listdir(folder) if os.path.isdir(folder) else []
        check(len(found) == 1 and found[0].endswith(".metainfo.xml"), f"the metainfo files are {found}")
        r = run("appstreamcli", "validate-tree", "--no-net", u.root)
        check(r.returncode == 0 and not re.search(r"^\s*[EW]:", r.stdout, re.M),
              f"appstreamcli validate-tree:\n{r.stdout}{r.stderr}")
        with open(os.path.join(folder, found[0]), encoding="utf-8") as f:
            text = f.read()
        check(found[0] == re.search(r"<id>([^<]+)</id>", text).group(1) + ".metainfo.xml", f"{found[0]} named apart from its id")
        for needed in ("<name>", "<summary>", "<description>", "<screenshot", "<content_rating type=\"oars-1.1\">",
                       "<launchable type=\"desktop-id\">valtakoura.desktop</launchable>"):
            check(needed in text, f"the metadata lacks {needed}:\n{text}")


def without_the_modules_libraries(u):
    """The modules as a system without their libraries leaves them: each
    names a library that is not there (the same length, in place)."""
    for module, library in (("window.so", b"libSDL2-2.0.so.0"), ("pictures.so", b"libchafa.so.0")):
        path = next(os.path.join(d, module) for d, _, files in os.walk(u.path("usr", "lib")) if module in files)
        with open(path, "rb") as f:
            data = f.read()
        check(data.count(library + b"\0") == 1, f"{module} does not name {library}")
        with open(path, "wb") as f:
            f.write(data.replace(library + b"\0", library[:-1] + b"9\0"))
        yield path, library[:-1].decode() + "9"


def plays_in_the_terminal_without_the_recommends(deb):
    """Without the Recommends the game plays in the terminal, draws its
    pictures itself, and says which library each module lacked."""
    with Unpacked(deb) as u:
        binary = u.path("usr", "games", "valtakoura")
        (window, sdl), (pictures, chafa) = without_the_modules_libraries(u)
        r = run(binary, "--window", "NOFOTO", stdin=subprocess.DEVNULL, timeout=20)
        check(r.returncode == 1 and f"cannot open {window}: {sdl}: cannot open shared object file" in r.stderr,
              f"--window said {r.stderr!r} (status {r.returncode})")
        with Pane("deb-bare", binary) as p:
            p.run_game()
            shows_both_pictures(p)
            p.keys(*["Down"] * 4, "Enter")  # EXIT
            check(p.exit_status() == 0, "the game did not end with status 0", p)
            said = " ".join(p.tmux("capture-pane", "-p", "-J").split())
            want = f"valtakoura: cannot open {pictures}: {chafa}: cannot open shared object file"
            check(said.count(want) == 1, f"the game did not say once {want!r}", p)


def desktop_command(exec_line):
    """The Exec value as a desktop runs it: the quoted arguments unquoted,
    then the escapes the desktop entry format adds inside quotes undone."""
    return [re.sub(r"\\(.)", r"\1", a) for a in shlex.split(exec_line.replace("\\\\", "\\"))]


def launcher_is_valid_and_opens_the_window(deb):
    with Unpacked(deb) as u:
        entry = u.path("usr", "share", "applications", "valtakoura.desktop")
        check(os.path.isfile(entry), "no launcher in /usr/share/applications")
        r = run("desktop-file-validate", entry)
        check(r.returncode == 0 and r.stdout.strip() == "", f"desktop-file-validate:\n{r.stdout}{r.stderr}")
        with open(entry, encoding="utf-8") as f:
            fields = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        check(fields.get("Icon") == "valtakoura", f"icon {fields.get('Icon')!r}")
        check(re.search(r"\bvaltakoura --window\b", fields.get("Exec", "")) is not None,
              f"the launcher does not open the window: {fields.get('Exec')!r}")

        # Started the way a desktop starts it: the window opens and the save
        # goes to the game's own data directory, not the current one.
        home = u.path("home")
        env = {"PATH": u.path("usr", "games") + ":/usr/bin:/bin", "HOME": home, "XDG_DATA_HOME": u.path("data")}
        with WindowGame(*desktop_command(fields["Exec"]), env=env) as g:
            for _ in range(2):  # both start-up pictures, then the title
                g.wait_until(lambda s: sum(line.count("?") for line in s.lines()) > 1000, "a picture")
                g.keys("x")
            g.wait_for("UUSI PELI")
            g.keys("Return")
            g.wait_for("Seuraava viikko")
            g.keys(*["Down"] * 10, "Return")  # Tallenna peli
            save = u.path("data", "valtakoura", "save1.tlk")
            g.wait_until(lambda s: os.path.isfile(save), "the save in $XDG_DATA_HOME/valtakoura")
            check(not os.path.exists(os.path.join(g.workdir, "save1.tlk")), "a save in the current directory too")


TESTS = {f.__name__: f for f in [control_names_libraries_and_section, terminal_game_links_no_window,
                                  lintian_finds_no_errors, software_centres_list_it,
                                  plays_in_the_terminal_without_the_recommends,
                                  unpacked_game_finds_its_pictures, unpacked_game_speaks_english, man_page_renders,
                                  launcher_is_valid_and_opens_the_window]}

if __name__ == "__main__":
    from tmux_harness import main
    main(TESTS)
