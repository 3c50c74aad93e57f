"""The game in English in a real terminal: a whole week with its questions
answered "y", the language from the environment (and the too-small notice in
it), and Finnish without either."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_harness import Pane, check, main  # noqa: E402

# Words that only the Finnish screens have.
FINNISH = ["(k/e)", " euroa", "Viikko", "Sotilaat", "NUOLET", "kpl"]


def finnish_on(lines):
    return [word for word in FINNISH if any(word in line for line in lines)]


def whole_week_in_english(binary):
    with Pane("english-week", binary) as p:
        # Under LANG=C, which names no language at all.
        p.run_game("--lang", "en", "NOFOTO", env={"LANG": "C"})
        p.wait_for("NEW GAME")
        p.keys("Enter")
        p.wait_for("Parliament building")
        check(p.row_is(1, "Week    1                                        Balance  1 million euros"), "row 1", p)
        p.keys("Up", "Enter")  # the highlight wraps to "Next week"

        p.wait_for("Taxes collected")
        check("Customs income                  500  euros" in p.text(), "no customs line in the report", p)
        p.keys("x")
        p.wait_for("You have no members of parliament!")
        p.type_line("y")
        # The member was bought: one seat of ten taken, the crooks take the rest.
        p.wait_for("Your parliament building is not full!")

        def asks_y_or_n(lines):
            check("(y/n)" in " ".join(lines) or "(y/y)" in " ".join(lines), "a question without (y/n)", p)

        seen = p.through_week_end("Week    2", "y", asks_y_or_n)
        p.wait_for("Parliament             1 member")
        for screen in seen + [p.text()]:
            check(not finnish_on(screen), f"Finnish {finnish_on(screen)} on an English screen:\n" + "\n".join(screen))


def language_from_the_environment(binary):
    with Pane("english-env", binary) as p:
        p.run_game("NOFOTO", env={"VALTAKOURA_LANG": "en"})
        p.wait_for("NEW GAME")
        # The too-small notice says it in English alone.
        p.resize(60, 20)
        p.wait_for("The window is too small: 80 x 24 needed, now 60 x 20.")
        check(not any("liian pieni" in line for line in p.text()), "the notice in Finnish too", p)
        p.resize(80, 25)
        p.wait_for("NEW GAME")
        p.keys("Enter")
        p.wait_for("Parliament building")
        p.keys("Escape")
        p.wait_for("Are you sure? (y/n)")
        p.type_line("k")  # not an answer in English: the game goes on
        p.wait_for("Parliament building")
        p.keys("Escape")
        p.wait_for("Are you sure? (y/n)")
        p.type_line("y")
        p.wait_for("EXIT=0")


def finnish_without_a_language(binary):
    with Pane("finnish", binary) as p:
        p.run_game("NOFOTO", env={"LANG": "C"})
        p.wait_for("UUSI PELI")
        p.keys("Enter")
        p.wait_for("Eduskuntatalo")
        check(p.row_is(1, "Viikko  1                                        Saldo  1 Miljoonaa Euroa"), "row 1", p)
        p.keys("Escape")
        p.wait_for("Oletko varma ? (k/e)")
        p.type_line("y")  # not an answer in Finnish
        p.wait_for("Eduskuntatalo")
        p.keys("Escape")
        p.wait_for("Oletko varma ? (k/e)")
        p.type_line("k")
        p.wait_for("EXIT=0")


def language_from_the_desktop(binary):
    """The desktop's language, as gettext programs read it, where the game
    has it; Finnish in the C locale or any other language. --lang and
    VALTAKOURA_LANG go first."""
    cases = [
        ({"LANG": "en_US.UTF-8"}, [], "NEW GAME"),
        ({"LC_MESSAGES": "en_GB.UTF-8"}, [], "NEW GAME"),
        ({"LANGUAGE": "de:en", "LANG": "de_DE.UTF-8"}, [], "NEW GAME"),
        ({"LANG": "fi_FI.UTF-8"}, [], "UUSI PELI"),
        ({"LANG": "de_DE.UTF-8"}, [], "UUSI PELI"),
        ({"LANGUAGE": "en"}, [], "UUSI PELI"),  # under the harness's C.UTF-8
        ({"LC_ALL": "C.UTF-8", "LANG": "en_US.UTF-8"}, [], "UUSI PELI"),
        ({"LANG": "en_US.UTF-8", "VALTAKOURA_LANG": "fi"}, [], "UUSI PELI"),
        ({"LANG": "en_US.UTF-8"}, ["--lang", "fi"], "UUSI PELI"),
    ]
    for env, args, word in cases:
        with Pane("desktop-language", binary) as p:
            p.run_game(*args, "NOFOTO", env=env)
            p.wait_for("EXIT" if word == "UUSI PELI" else "LOAD GAME")
            check(any(word in line for line in p.text()), f"{env} {args}: not {word!r}", p)


TESTS = {f.__name__: f for f in [whole_week_in_english, language_from_the_environment, finnish_without_a_language,
                                  language_from_the_desktop]}

if __name__ == "__main__":
    main(TESTS)
