#!/bin/sh
# Runs a test in a Japanese Shift_JIS locale (ja_JP.SJIS), built for the run into a private
# folder, since Debian ships none. Exits 77 (skipped) where the locale cannot be built.
set -eu
[ $# -ge 1 ] || { echo "usage: run_in_sjis_locale.sh TEST [ARGS...]" >&2; exit 2; }
locales=$(mktemp -d)
trap 'rm -rf "$locales"' EXIT
# localedef may exit 1 after writing the locale (warnings about the character set).
localedef --no-warnings=ascii -f SHIFT_JIS -i ja_JP "$locales/ja_JP.SJIS" 2>/dev/null || true
if [ ! -d "$locales/ja_JP.SJIS" ]; then
    echo "run_in_sjis_locale: cannot build ja_JP.SJIS; skipped"
    exit 77
fi
LOCPATH="$locales" LC_ALL=ja_JP.SJIS "$@"
