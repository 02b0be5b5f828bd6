#!/usr/bin/env bash
# Creates the Wine prefix that every Wine test of one run shares, once.
# Usage: make_prefix.sh PREFIX
set -euo pipefail
prefix=$1
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine64=/usr/lib/wine/wine64
if [ ! -f "$prefix/.tevo-ready" ]; then
  rm -rf "$prefix"
  mkdir -p "$prefix"
  "$wine64" wineboot -i >/dev/null 2>&1 || true
  # No window manager under Xvfb: let Wine draw captions and frames itself.
  "$wine64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  /usr/lib/wine/wineserver -w
  touch "$prefix/.tevo-ready"
fi
# The background picture asks for "Arial" and "Symbol". Liberation Sans has
# Arial's metrics; Wine's own symbol.ttf (fonts-wine) is a Symbol-encoded font
# of that name, which the font mapper needs because it turns every request
# for "Symbol" into SYMBOL_CHARSET. Kept apart from the creation above so
# that prefixes made before this step get the fonts too.
if [ ! -f "$prefix/.tevo-fonts" ]; then
  mkdir -p "$prefix/drive_c/windows/Fonts"
  if [ -f /usr/share/wine/fonts/symbol.ttf ]; then
    cp /usr/share/wine/fonts/symbol.ttf "$prefix/drive_c/windows/Fonts/"
  else
    echo "make_prefix: /usr/share/wine/fonts/symbol.ttf missing (fonts-wine)" >&2
  fi
  "$wine64" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /d 'Liberation Sans' /f >/dev/null 2>&1
  /usr/lib/wine/wineserver -w
  touch "$prefix/.tevo-fonts"
fi
echo "wine prefix ready: $prefix"
