#!/bin/sh
# Runs a test with locales built for the run into a private folder (LOCPATH), since Debian ships
# only C.UTF-8 until the administrator generates more. Each locale is NAME=SOURCE/CHARMAP, for
# instance ja_JP.SJIS=ja_JP/SHIFT_JIS; the test picks them through LANG, LC_CTYPE or LC_ALL.
# Exits 77 (skipped) where a locale cannot be built.
set -eu
usage() { echo "usage: run_in_locales.sh NAME=SOURCE/CHARMAP... -- TEST [ARGS...]" >&2; exit 2; }
locales=$(mktemp -d)
trap 'rm -rf "$locales"' EXIT
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    name=${1%%=*}
    source=${1#*=}
    [ "$name" != "$1" ] && [ "${source#*/}" != "$source" ] || usage
    # localedef may exit 1 after writing the locale (warnings about the character set).
    localedef --no-warnings=ascii -f "${source#*/}" -i "${source%%/*}" "$locales/$name" 2>/dev/null || true
    if [ ! -d "$locales/$name" ]; then
        echo "run_in_locales: cannot build $name; skipped"
        exit 77
    fi
    shift
done
[ $# -ge 2 ] || usage
shift
LOCPATH="$locales" "$@"
