#!/usr/bin/env bash
# Creates the Wine prefix that every Wine test of one run shares, once.
# Usage: make_prefix.sh PREFIX
set -euo pipefail
prefix=$1
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
. "$(dirname "$0")/wine_paths.sh"
# Where 32-bit programs can run (qemu-i386 through binfmt_misc), the prefix
# also gets its 32-bit half, which the 32-bit smoke test needs; a prefix made
# without it is made again then.
if grep -qs enabled /proc/sys/fs/binfmt_misc/qemu-i386; then
  [ -f "$prefix/.tevo-32bit" ] || rm -f "$prefix/.tevo-ready"
fi
if [ ! -f "$prefix/.tevo-ready" ]; then
  rm -rf "$prefix"
  mkdir -p "$prefix"
  "$WINE64" wineboot -i >/dev/null 2>&1 || true
  # No window manager under Xvfb: let Wine draw captions and frames itself.
  "$WINE64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  "$WINESERVER" -w
  touch "$prefix/.tevo-ready"
  if grep -qs enabled /proc/sys/fs/binfmt_misc/qemu-i386; then
    touch "$prefix/.tevo-32bit"
  fi
fi
# The background picture asks for "Arial" and "Symbol". Liberation Sans has
# Arial's metrics. "Symbol" is Wine's own symbol.ttf (fonts-wine), given the
# symbol-encoded character map that ANSI text in a symbol font needs (see
# paint_symbol_font.py). Kept apart from the creation above, under its own
# marker, so that prefixes made before this step get the fonts too.
if [ ! -f "$prefix/.tevo-fonts-2" ]; then
  mkdir -p "$prefix/drive_c/windows/Fonts"
  python3 "$(dirname "$0")/paint_symbol_font.py" /usr/share/wine/fonts/symbol.ttf \
    "$prefix/drive_c/windows/Fonts/symbol.ttf"
  "$WINE64" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /d 'Liberation Sans' /f >/dev/null 2>&1
  "$WINESERVER" -w
  touch "$prefix/.tevo-fonts-2"
fi
echo "wine prefix ready: $prefix"
