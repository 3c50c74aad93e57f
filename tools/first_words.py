#!/usr/bin/env python3
"""Writes the page's first words as a JavaScript module: of each compiled
catalogue LANG.mo, the texts whose context begins with "language " (the
language's name in itself, the offer to play in it). The page shows them
before, or without, downloading that language's whole catalogue.

Usage: first_words.py OUT.js LANG.mo ...
"""

import json
import os
import struct
import sys

MAGIC = 0x950412DE


def entries(path):
    """The (key, translation) pairs of a .mo file; the key is the context,
    byte 4 and the text, as the page's own reader keys them."""
    with open(path, "rb") as f:
        data = f.read()
    for order in "<>":
        if len(data) >= 20 and struct.unpack(order + "I", data[:4])[0] == MAGIC:
            break
    else:
        sys.exit("first_words.py: %s is not a compiled catalogue" % path)
    count, originals, translations = struct.unpack(order + "3I", data[8:20])

    def text(table, i):
        length, at = struct.unpack(order + "2I", data[table + 8 * i:table + 8 * i + 8])
        return data[at:at + length].decode("utf-8")

    return [(text(originals, i), text(translations, i)) for i in range(count)]


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    words = {}
    for path in sys.argv[2:]:
        code = os.path.basename(path)[:-len(".mo")]
        words[code] = {key: value for key, value in entries(path) if key.startswith("language ") and "\x04" in key}
    text = "// Made by tools/first_words.py; do not edit.\nexport default %s;\n" % json.dumps(
        words, ensure_ascii=False, sort_keys=True)
    with open(sys.argv[1] + ".new", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(sys.argv[1] + ".new", sys.argv[1])


if __name__ == "__main__":
    main()
