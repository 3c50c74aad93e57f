#!/usr/bin/env bash
# Lists the texts the code marks for translation as a gettext template on
# standard output: the starting point of a new language's .po file. The
# game's texts come first, then the browser page's own (its buttons and
# messages), which share the catalogues.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
template="$(mktemp)"
stand_in="$(mktemp -d)"
trap 'rm -f "$template"; rm -rf "$stand_in"' EXIT
find src -name '*.cpp' -o -name '*.h' | LC_ALL=C sort |
  xgettext --from-code=UTF-8 --language=C++ --no-wrap --add-location=file --add-comments=TRANSLATORS: \
    --keyword= --keyword=TR --keyword=TR_NOOP --keyword=TRW:2 --keyword=TRCW:1c,3 --keyword=TRC:1c,2 --keyword=TRP:1,1 --keyword=TRCP:1c,2,2 --keyword=TRP_NOOP:1,1 --keyword=TRCP_NOOP:1c,2,2 \
    --flag=TR:1:no-c-format --flag=TR_NOOP:1:no-c-format --flag=TRW:2:no-c-format --flag=TRCW:3:no-c-format --flag=TRC:2:no-c-format --flag=TRP:1:no-c-format --flag=TRCP:2:no-c-format --flag=TRP_NOOP:1:no-c-format --flag=TRCP_NOOP:2:no-c-format \
    --package-name=valtakoura --files-from=- --output="$template"
find src/platform/web/page -name '*.js' | LC_ALL=C sort |
  xgettext --from-code=UTF-8 --language=JavaScript --no-wrap --add-comments=TRANSLATORS: --join-existing \
    --keyword= --keyword=tr --keyword=trc:1c,2 --keyword=trIn:2 --keyword=trcIn:2c,3 \
    --package-name=valtakoura --files-from=- --output="$template"
# The page's own elements name their words in data-tr and data-tr-label
# attributes: each as a call of tr in a stand-in that xgettext reads as
# JavaScript, under the page's own name.
page=src/platform/web/page/index.html
mkdir -p "$stand_in/$(dirname "$page")"
{ grep -o 'data-tr\(-label\)\?="[^"]*"' "$page" || true; } | sed 's/^[^"]*\("[^"]*"\)$/tr(\1);/' >"$stand_in/$page"
(cd "$stand_in" && xgettext --from-code=UTF-8 --language=JavaScript --no-wrap --join-existing \
  --keyword= --keyword=tr --package-name=valtakoura --output="$template" "$page")
cat "$template"
