#!/usr/bin/env python3
"""Every catalogue in po/ against the texts the code marks.

  python3 tests/po/test_catalogue.py SOURCE_DIR [test...]

The template comes from po/extract.sh (xgettext over src/), so a text added
to the code without a translation, or a translation left behind by a text
that is gone, is caught. Widths come from the TRW/TRCW marks in the code.
"""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from tmux_harness import check, main  # noqa: E402

SOURCE = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.getcwd()  # the tests' one argument


def unquote(text):
    """A C or PO string body without its escapes."""
    return re.sub(r'\\(.)', lambda m: {"n": "\n", "t": "\t", "r": "\r"}.get(m.group(1), m.group(1)), text)


def parse_po(text):
    """{(context, msgid): (msgstr, comments, flags)} of a .po or .pot file,
    without the header. A plural entry's msgstr is the list of its forms."""
    entries = {}
    for block in re.split(r"\n\s*\n", text):
        fields, comments, flags, last = {}, [], set(), None
        for line in block.splitlines():
            if line.startswith("#~"):
                fields["obsolete"] = True
            elif line.startswith("#."):
                comments.append(line[2:].strip())
            elif line.startswith("#,"):
                flags |= {f.strip() for f in line[2:].split(",")}
            elif line.startswith("#"):
                continue
            else:
                m = re.match(r'^(msgctxt|msgid_plural|msgid|msgstr(?:\[\d+\])?)\s+"(.*)"$', line)
                if m:
                    last = m.group(1)
                    fields[last] = unquote(m.group(2))
                elif line.startswith('"') and last:
                    fields[last] += unquote(line[1:-1])
        if "obsolete" in fields:
            entries[("#~", len(entries))] = ("", [], {"obsolete"})
        elif fields.get("msgid"):
            forms = [fields[f"msgstr[{i}]"] for i in range(len(fields)) if f"msgstr[{i}]" in fields]
            if "msgid_plural" in fields:
                flags.add("plural")
            entries[(fields.get("msgctxt"), fields["msgid"])] = (
                forms if "msgid_plural" in fields else fields.get("msgstr", ""), comments, flags)
    return entries


def forms_of(text):
    """Every form a translation can print."""
    return text if isinstance(text, list) else [text]


def plural_forms(lang):
    """The number of forms the catalogue's Plural-Forms header gives."""
    header = open(os.path.join(SOURCE, "po", f"{lang}.po"), encoding="utf-8").read().split("\n\n")[0]
    m = re.search(r"Plural-Forms: nplurals=(\d+);", header)
    return int(m.group(1)) if m else None


def template():
    r = subprocess.run([os.path.join(SOURCE, "po", "extract.sh")], capture_output=True, text=True)
    check(r.returncode == 0, f"extract.sh failed:\n{r.stderr}")
    return parse_po(r.stdout)


def catalogues():
    po = os.path.join(SOURCE, "po")
    found = sorted(f for f in os.listdir(po) if f.endswith(".po"))
    check(found, "no catalogue in po/")
    return {f[:-3]: parse_po(open(os.path.join(po, f), encoding="utf-8").read()) for f in found}


def widths():
    """{(context, msgid): columns} from every TRW/TRCW mark; a text marked
    in two places keeps the narrower field."""
    marks = {}
    pattern = re.compile(r'\bTR(?:W|CW)\((?:"((?:[^"\\]|\\.)*)",\s*)?(\d+),\s*"((?:[^"\\]|\\.)*)"\)')
    for root, _, files in os.walk(os.path.join(SOURCE, "src")):
        for name in files:
            if not name.endswith((".cpp", ".h")):
                continue
            text = open(os.path.join(root, name), encoding="utf-8").read()
            for m in pattern.finditer(text):
                context = unquote(m.group(1)) if m.group(1) is not None else None
                k = (context, unquote(m.group(3)))
                marks[k] = min(int(m.group(2)), marks.get(k, 10**6))
    return marks


def columns(text):
    """Screen columns of a text: one per character, every one must exist in
    code page 437 (the screen's character set)."""
    text.encode("cp437")
    return len(text)


def every_marked_text_has_a_translation():
    marked = template()
    check(len(marked) > 100, f"the template has only {len(marked)} texts: are the marks read?")
    for lang, po in catalogues().items():
        missing = [k for k in marked if k not in po]
        check(not missing, f"{lang}.po lacks {len(missing)} texts, e.g. {missing[:5]}")
        empty = [k for k, (s, _, flags) in po.items()
                 if k in marked and (not all(forms_of(s)) or "fuzzy" in flags)]
        check(not empty, f"{lang}.po leaves {len(empty)} untranslated or fuzzy, e.g. {empty[:5]}")
        stale = [k for k in po if k not in marked]
        check(not stale, f"{lang}.po has {len(stale)} texts the code no longer marks, e.g. {stale[:5]}")
        # A text printed after a count has every form of the language;
        # the others have one.
        for k, (_, _, flags) in marked.items():
            text, want = po[k][0], plural_forms(lang) if "plural" in flags else None
            got = len(text) if isinstance(text, list) else None
            check(got == want, f"{lang}.po gives {k} {got or 'no'} plural forms, the code wants {want or 'none'}")


def translations_fit_their_fields():
    marks = widths()
    check(len(marks) > 50, f"only {len(marks)} width marks found")
    for k, width in marks.items():
        check(columns(k[1]) <= width, f"the Finnish {k[1]!r} is wider than its field of {width}")
    for lang, po in catalogues().items():
        for k, width in marks.items():
            text = po[k][0]
            check(isinstance(text, str), f"{lang}: the field text {k} has plural forms")
            try:
                n = columns(text)
            except UnicodeEncodeError as e:
                check(False, f"{lang}: {text!r} has a character outside code page 437: {e}")
            check(n <= width, f"{lang}: {text!r} is {n} columns, its field {width} ({k[1]!r})")
            # A label padded to its field keeps the numbers after it in line.
            if columns(k[1]) == width and k[1].endswith(" "):
                check(n == width, f"{lang}: the label {text!r} must be padded to {width} columns like {k[1]!r}")


def free_texts_fit_the_screen():
    for lang, po in catalogues().items():
        for (context, msgid), (translation, _, _) in po.items():
            if context == "#~":
                continue
            for text in forms_of(translation):
                try:
                    n = columns(text)
                except UnicodeEncodeError as e:
                    check(False, f"{lang}: {text!r} has a character outside code page 437: {e}")
                # A line the Finnish lets wrap may wrap; no other line may.
                check(n <= max(80, columns(msgid)), f"{lang}: {text!r} is {n} columns, wider than the screen")
                # Texts printed next to a number keep the blank that parts them.
                for end, name in ((0, "starts"), (-1, "ends")):
                    if msgid[end] == " ":
                        check(text[end] == " ", f"{lang}: {msgid!r} {name} with a blank, {text!r} does not")


def answers_and_keys_match_their_prompts():
    for lang, po in catalogues().items():
        yes, no = po[("answer", "k")][0], po[("answer", "e")][0]
        check(len(yes) == 1 and len(no) == 1 and yes.lower() != no.lower(), f"{lang}: answers {yes!r}/{no!r}")
        for (context, msgid), (translation, _, _) in po.items():
            if context == "#~":
                continue
            for fi, want in (("(k/e)", f"({yes}/{no})"), ("(k/k)", f"({yes}/{yes})")):
                for text in forms_of(translation) if fi in msgid else []:
                    check(want in text, f"{lang}: {text!r} does not ask {want} where the Finnish asks {fi}")
        # A screen's letter keys are distinct, and its key line and its
        # instructions name them.
        keys = {}
        for (context, msgid), (text, _, _) in po.items():
            if context and context.endswith(" key"):
                keys.setdefault(context, []).append(text)
        check(keys, f"{lang}: no letter keys")
        for context, letters in keys.items():
            check(len(set(letters)) == len(letters) and all(re.fullmatch(r"[A-Z]", c) for c in letters),
                  f"{lang}: the {context}s {letters}")
        key_lines = [t for (c, m), (t, _, _) in po.items() if c != "#~" and re.fullmatch(r"[A-Z ]+( \| [A-Z ]+)+", m)]
        for context, letters in keys.items():
            for c in letters:
                check(any(re.search(rf"(^|\| ){c}( \||$)", line) for line in key_lines),
                      f"{lang}: no key line names the {context} {c}")
                check(any(re.match(rf"{c} ?: ", t) for (_, _), (t, _, _) in po.items() if isinstance(t, str)),
                      f"{lang}: no instruction says what {c} does")


def line_marks():
    """[(file, column, parts)] of every LINE_FITS mark in the code; a part is
    a number's or a field's columns, or (context, text)."""
    token = re.compile(r'\s*(?:LINE_TEXT\(\s*"((?:[^"\\]|\\.)*)"\s*,\s*"((?:[^"\\]|\\.)*)"\s*\)'
                       r'|"((?:[^"\\]|\\.)*)"|(\d+))\s*(,|\))')
    marks = []
    for root, _, files in os.walk(os.path.join(SOURCE, "src")):
        for name in sorted(files):
            path = os.path.join(root, name)
            if not name.endswith((".cpp", ".h")) or name == "translation.h":
                continue
            text = open(path, encoding="utf-8").read()
            for start in re.finditer(r"\bLINE_FITS\(", text):
                at, parts = start.end(), []
                while True:
                    m = token.match(text, at)
                    check(m, f"{name}: a LINE_FITS mark I cannot read: {text[start.start():start.start() + 80]!r}")
                    if m.group(4):
                        parts.append(int(m.group(4)))
                    else:
                        context = unquote(m.group(1)) if m.group(1) is not None else None
                        parts.append((context, unquote(m.group(2) if m.group(1) is not None else m.group(3))))
                    at = m.end()
                    if m.group(5) == ")":
                        break
                check(isinstance(parts[0], int) and len(parts) >= 2, f"{name}: a LINE_FITS mark without its column")
                marks.append((os.path.relpath(path, SOURCE), parts[0], parts[1:]))
    return marks


def lines_fit_with_their_numbers():
    marked = template()
    marks = line_marks()
    check(len(marks) > 40, f"only {len(marks)} LINE_FITS marks found")
    langs, over = {"fi": {}, **catalogues()}, []
    for file, column, parts in marks:
        for part in parts:
            if isinstance(part, tuple) and re.search(r"[^\W\d_]", part[1]):
                check(part in marked, f"{file}: the marked line's text {part} is not marked for translation")
        for lang, po in langs.items():
            width, shown = column - 1, []
            for part in parts:
                if isinstance(part, int):
                    width += part
                    shown.append("#" * part)
                else:
                    forms = forms_of(po[part][0]) if part in po else [part[1]]
                    widest = max(forms, key=columns)
                    width += columns(widest)
                    shown.append(widest)
            if width > 80:
                over.append(f"{lang}: {file}'s line from column {column} ends at {width}: {''.join(shown)!r}")
    check(not over, "lines past column 80:\n" + "\n".join(over))


def gap_marks():
    """[(file, column, line, word)] of every WORD_IN_GAP mark in the code."""
    pattern = re.compile(r'\bWORD_IN_GAP\(\s*(\d+)\s*,\s*"((?:[^"\\]|\\.)*)"\s*,\s*"((?:[^"\\]|\\.)*)"\s*\)')
    marks = []
    for root, _, files in os.walk(os.path.join(SOURCE, "src")):
        for name in sorted(files):
            if not name.endswith((".cpp", ".h")) or name == "translation.h":
                continue
            path = os.path.join(root, name)
            for m in pattern.finditer(open(path, encoding="utf-8").read()):
                marks.append((os.path.relpath(path, SOURCE), int(m.group(1)), unquote(m.group(2)), unquote(m.group(3))))
    return marks


def coloured_words_fill_their_gaps():
    marked = template()
    marks = gap_marks()
    check(marks, "no WORD_IN_GAP mark found")
    for lang, po in {"fi": {}, **catalogues()}.items():
        for file, column, line, word in marks:
            for text in (line, word):
                check((None, text) in marked, f"{file}: {text!r} is not marked for translation")
            shown = po[(None, line)][0] if (None, line) in po else line
            said = po[(None, word)][0] if (None, word) in po else word
            # Columns from 1: the word from `column`, a blank before it and after it.
            gap = range(column - 1, column + columns(said) + 1)
            blank = all(c <= len(shown) and shown[c - 1] == " " for c in gap)
            tight = all(not (1 <= c <= len(shown)) or shown[c - 1] != " " for c in (gap.start - 1, gap.stop))
            check(blank and tight, f"{lang}: {said!r} at column {column} does not fill the gap of {shown!r}: "
                  f"it would read {(shown[:column - 1] + said + shown[column - 1 + len(said):])!r}")


# One thing, one name: the chosen term and what must not stand for it.
GLOSSARY = [
    ("parliament building", r"[Pp]arliament [Hh]ouse|\bbuilding of parliament"),
    ("members of parliament (Members of parliament at a line's start)",
     r"[Mm]embers of Parliament|\bMPs?\b|[Rr]epresentatives|[Pp]arliamentarians"),
    ("arms account, arms (the army's money)", r"\b[Ww]eapons? account|\b[Aa]rmament|^Weapons$|[Ww]ar chest"),
    ("support (the money the image screen hands out)", r"[Ss]ubsid"),
    ("big companies", r"[Bb]ig business|[Ll]arge compan|\bfirms?\b"),
    ("customs fee", r"[Cc]ustoms fees|\b[Dd]ut(y|ies)\b|[Tt]ariff"),
    ("child allowance", r"[Cc]hild benefit|\bbenefits\b"),
    ("fitness camp", r"[Tt]raining camp|[Bb]oot camp"),
    ("enlarge (the parliament building)", r"[Rr]einforc"),
    ("soldiers, not pieces", r"\bpcs\b|\bpieces\b"),
    ("satisfaction (of the people)", r"welfare falls"),
    ("no blank before ? or !", r"\w \?|\w !"),
]


def one_name_for_each_thing():
    po = catalogues()["en"]
    for term, forbidden in GLOSSARY:
        for (context, msgid), (translation, _, _) in po.items():
            if context == "#~" or context == "credits":
                continue
            for text in forms_of(translation):
                m = re.search(forbidden, text)
                if m:
                    check(False, f"en: {text!r} says {m.group(0)!r} where the glossary says {term}")
    # The glossary stands at the top of the catalogue.
    top = open(os.path.join(SOURCE, "po", "en.po"), encoding="utf-8").read().split("msgid")[0]
    for term, _ in GLOSSARY[:9]:
        check(term.split(" (")[0].split(",")[0] in top, f"en.po's glossary lacks {term!r}")


TESTS = {f.__name__: (lambda f: lambda _source: f())(f)
         for f in [every_marked_text_has_a_translation, translations_fit_their_fields,
                   free_texts_fit_the_screen, answers_and_keys_match_their_prompts,
                   lines_fit_with_their_numbers, coloured_words_fill_their_gaps, one_name_for_each_thing]}

if __name__ == "__main__":
    main(TESTS)
