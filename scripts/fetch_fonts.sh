#!/usr/bin/env bash
# Puts the UI fonts into assets/ (idempotent):
# - "Exo2.ttf": Exo 2 in weights 400 and 700, from the npm package @fontsource/exo-2
#   (WOFF2), decompressed with woff2_decompress and joined into one TrueType
#   collection so that the UI's single font file offers both weights;
# - "NotoEmoji-Regular.ttf": the monochrome Noto Emoji from @fontsource/noto-emoji;
# - "promptfont/promptfont.ttf": our own key-cap and controller glyphs, drawn by
#   scripts/fonts/make_promptfont.py (letters inside the caps come from Exo 2).
# The packages' licence files are kept beside the fonts. The font binaries are not
# in the repository; the package versions are pinned so that every machine gets the
# same glyphs (text tests compare pictures). When the npm registry cannot be reached
# the step warns and the text tests skip.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
assets="$root/assets"
exo_package="@fontsource/exo-2@5.3.0"
emoji_package="@fontsource/noto-emoji@5.3.2"
python=/usr/bin/python3

mkdir -p "$assets/promptfont"
if [ -s "$assets/Exo2.ttf" ] && [ -s "$assets/NotoEmoji-Regular.ttf" ] && [ -s "$assets/promptfont/promptfont.ttf" ] &&
   [ "$assets/promptfont/promptfont.ttf" -nt "$root/scripts/fonts/make_promptfont.py" ]; then
  exit 0
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
if [ ! -s "$assets/Exo2.ttf" ] || [ ! -s "$assets/NotoEmoji-Regular.ttf" ]; then
  if ! (cd "$tmp" && npm pack --silent "$exo_package" "$emoji_package" >/dev/null 2>"$tmp/npm.log"); then
    echo "[WARN] could not fetch the UI fonts from the npm registry; text tests will be skipped" >&2
    cat "$tmp/npm.log" >&2 || true
    exit 0
  fi
  mkdir -p "$tmp/exo" "$tmp/emoji"
  tar xzf "$tmp"/fontsource-exo-2-*.tgz -C "$tmp/exo"
  tar xzf "$tmp"/fontsource-noto-emoji-*.tgz -C "$tmp/emoji"
  for f in "$tmp/exo/package/files/exo-2-latin-400-normal.woff2" "$tmp/exo/package/files/exo-2-latin-700-normal.woff2" \
           "$tmp/emoji/package/files/noto-emoji-emoji-400-normal.woff2"; do
    woff2_decompress "$f" >/dev/null
  done
  "$python" "$root/scripts/fonts/join_collection.py" "$tmp/Exo2.ttf" \
    "$tmp/exo/package/files/exo-2-latin-400-normal.ttf" "$tmp/exo/package/files/exo-2-latin-700-normal.ttf"
  mv "$tmp/Exo2.ttf" "$assets/Exo2.ttf"
  cp "$tmp/exo/package/LICENSE" "$assets/Exo2.LICENSE.txt"
  mv "$tmp/emoji/package/files/noto-emoji-emoji-400-normal.ttf" "$assets/NotoEmoji-Regular.ttf"
  cp "$tmp/emoji/package/LICENSE" "$assets/NotoEmoji.LICENSE.txt"
fi
if [ -f "$root/scripts/fonts/make_promptfont.py" ]; then
  "$python" "$root/scripts/fonts/make_promptfont.py" "$assets/Exo2.ttf" "$tmp/promptfont.ttf"
  mv "$tmp/promptfont.ttf" "$assets/promptfont/promptfont.ttf"
  cp "$assets/Exo2.LICENSE.txt" "$assets/promptfont/LICENSE.txt"
fi
