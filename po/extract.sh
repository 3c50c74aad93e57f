#!/usr/bin/env bash
# Lists the texts the code marks for translation as a gettext template on
# standard output: the starting point of a new language's .po file. The
# game's texts come first, then the browser page's own (its buttons and
# messages), which share the catalogues.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
template="$(mktemp)"
trap 'rm -f "$template"' EXIT
# What both passes share; the second joins what the first wrote.
common=(--from-code=UTF-8 --no-wrap --add-location=file --add-comments=TRANSLATORS: --package-name=valtakoura
  --files-from=- --output="$template")
find src -name '*.cpp' -o -name '*.h' | LC_ALL=C sort |
  xgettext "${common[@]}" --language=C++ \
    --keyword= --keyword=TR --keyword=TR_NOOP --keyword=TRW:2 --keyword=TRCW:1c,3 --keyword=TRC:1c,2 --keyword=TRP:1,1 --keyword=TRCP:1c,2,2 --keyword=TRP_NOOP:1,1 --keyword=TRCP_NOOP:1c,2,2 \
    --flag=TR:1:no-c-format --flag=TR_NOOP:1:no-c-format --flag=TRW:2:no-c-format --flag=TRCW:3:no-c-format --flag=TRC:2:no-c-format --flag=TRP:1:no-c-format --flag=TRCP:2:no-c-format --flag=TRP_NOOP:1:no-c-format --flag=TRCP_NOOP:2:no-c-format
find src/platform/web/page -name '*.js' | LC_ALL=C sort |
  xgettext "${common[@]}" --language=JavaScript --join-existing \
    --keyword= --keyword=tr --keyword=trcIn:2c,3
cat "$template"
