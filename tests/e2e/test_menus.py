"""The title screen, its menu and the game screen in a real terminal."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_harness import Pane, check, main  # noqa: E402

GREEN = "38;5;34"      # text colour 2 on a 256-colour terminal
DARK_GREY = "38;5;240"  # text colour 8
BLACK = "48;5;16"
MENU = ["UUSI PELI", "LATAA PELI", "STORY", "INFO", "EXIT"]


def highlighted(p):
    return [row for row in MENU if p.style_of(row).fg == GREEN]


def title_screen(binary):
    with Pane("title", binary) as p:
        p.run_game("NOFOTO")
        p.wait_for("UUSI PELI")
        # Whole rows: nothing may grow at either end.
        for n, text in [(4, "█ █ K█▀█ O█   U █  R█▀█ A    II                          MADE IN FINLAND"),
                        (11, "═════════════║║═soft═══════    ╔══════════════╗              .asun. Luultavasti"),
                        (13, "                               ║  UUSI PELI   ║              .ainakin osaat."),
                        (15, "Tässä valikossa,               ║  STORY       ║")]:
            check(p.row_is(n, text), f"row {n} is {p.row(n)!r}", p)
        style = p.style_of("Kaikki oikeudet")
        check(style.bg == BLACK, f"background is {style.bg!r}, not a true black", p)
        check(not p.cursor()[0], "cursor shown on a menu", p)


def arrows_move_the_highlight(binary):
    with Pane("arrows", binary) as p:
        p.run_game("NOFOTO")
        p.wait_for("UUSI PELI")
        check(highlighted(p) == ["UUSI PELI"], f"highlight {highlighted(p)}", p)
        check(p.style_of("LATAA PELI").fg == DARK_GREY, "other rows not dark grey", p)
        for keys, expected in [(["Down"], "LATAA PELI"), (["Down", "Down"], "INFO"),
                               (["Up"], "STORY"), (["Up", "Up", "Up"], "EXIT")]:
            p.keys(*keys)
            p.wait_until(lambda: highlighted(p) == [expected], f"{expected} highlighted")


def new_game_and_save(binary):
    with Pane("save", binary) as p:
        p.run_game("NOFOTO")
        p.wait_for("UUSI PELI")
        p.keys("Enter")
        p.wait_row(22, "NUOLET | ENTER | ESC")
        check(p.row_is(6, "Eduskuntatalo                          Eduskuntatalon koko    1 /20"), "row 6", p)
        save = os.path.join(p.workdir, "save1.tlk")
        check(not os.path.exists(save), "a save before saving", p)
        p.keys(*["Down"] * 10)
        # Against a row the Downs never highlight; Eduskuntatalo is highlighted at first.
        p.wait_until(lambda: p.style_of("Tallenna peli").fg != p.style_of("Seuraava viikko").fg,
                     "Tallenna peli highlighted")
        p.keys("Enter")
        p.wait_until(lambda: os.path.exists(save) and os.path.getsize(save) > 0, "save1.tlk")


def quit_leaves_the_farewell(binary):
    with Pane("quit", binary) as p:
        p.run_game("NOFOTO")
        p.wait_for("UUSI PELI")
        p.keys("Enter")
        p.wait_for("Eduskuntatalo")
        p.keys("Escape")
        p.wait_row(1, "Oletko varma ? (k/e)")
        # The typed line is edited with the cursor showing right after the prompt.
        p.wait_until(lambda: p.cursor() == (True, 1, len("Oletko varma ? (k/e)") + 1), "the cursor after the prompt")
        p.type("k")
        p.keys("Enter")
        check(p.exit_status() == 0, "exit status not 0", p)
        banner = p.find("Kiitos kun pelasit")
        check(banner is not None, "banner gone after the exit", p)
        style = p.style_at(*banner)
        check((style.fg, style.bg) == ("38;5;231", "48;5;19"), f"banner colours {style}", p)
        check(p.find("EXIT=0")[0] > banner[0] + 1, "the prompt does not follow below", p)


def exit_from_the_main_menu(binary):
    with Pane("exit", binary) as p:
        p.run_game("NOFOTO")
        p.wait_for("UUSI PELI")
        p.keys("Up", "Enter")
        check(p.exit_status() == 0, "exit status not 0", p)
        banner = p.find("Kiitos kun pelasit")
        check(banner is not None and banner[0] == 2, "banner not on row 2 after the exit", p)
        check(p.find("EXIT=0")[0] == 6, "the prompt not right below the farewell line", p)


TESTS = {f.__name__: f for f in [title_screen, arrows_move_the_highlight, new_game_and_save,
                                 quit_leaves_the_farewell, exit_from_the_main_menu]}

if __name__ == "__main__":
    main(TESTS)
