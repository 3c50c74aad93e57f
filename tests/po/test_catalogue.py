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
    without the header."""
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
                m = re.match(r'^(msgctxt|msgid|msgstr)\s+"(.*)"$', line)
                if m:
                    last = m.group(1)
                    fields[last] = unquote(m.group(2))
                elif line.startswith('"') and last:
                    fields[last] += unquote(line[1:-1])
        if "obsolete" in fields:
            entries[("#~", len(entries))] = ("", [], {"obsolete"})
        elif fields.get("msgid"):
            entries[(fields.get("msgctxt"), fields["msgid"])] = (fields.get("msgstr", ""), comments, flags)
    return entries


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
        empty = [k for k, (s, _, flags) in po.items() if k in marked and (not s or "fuzzy" in flags)]
        check(not empty, f"{lang}.po leaves {len(empty)} untranslated or fuzzy, e.g. {empty[:5]}")
        stale = [k for k in po if k not in marked]
        check(not stale, f"{lang}.po has {len(stale)} texts the code no longer marks, e.g. {stale[:5]}")


def translations_fit_their_fields():
    marks = widths()
    check(len(marks) > 50, f"only {len(marks)} width marks found")
    for k, width in marks.items():
        check(columns(k[1]) <= width, f"the Finnish {k[1]!r} is wider than its field of {width}")
    for lang, po in catalogues().items():
        for k, width in marks.items():
            text = po[k][0]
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
        for (context, msgid), (text, _, _) in po.items():
            if context == "#~":
                continue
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
        for (context, msgid), (text, _, _) in po.items():
            if context == "#~":
                continue
            for fi, want in (("(k/e)", f"({yes}/{no})"), ("(k/k)", f"({yes}/{yes})")):
                if fi in msgid:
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
                check(any(re.match(rf"{c} ?: ", t) for (_, _), (t, _, _) in po.items()),
                      f"{lang}: no instruction says what {c} does")


TESTS = {f.__name__: (lambda f: lambda _source: f())(f)
         for f in [every_marked_text_has_a_translation, translations_fit_their_fields,
                   free_texts_fit_the_screen, answers_and_keys_match_their_prompts]}

if __name__ == "__main__":
    main(TESTS)
