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
echo "wine prefix ready: $prefix"
