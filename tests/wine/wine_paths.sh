# Sourced, not run: the Wine programs every Wine test, the demo and the
# start-up benchmark use, named in one place. Debian's packages keep the
# 64-bit loader and the server off PATH, in /usr/lib/wine. Set WINE64 before
# sourcing to use another Wine; the Python harness takes both from the
# environment.
: "${WINE64:=/usr/lib/wine/wine64}"
WINESERVER=$(dirname "$WINE64")/wineserver
export WINE64 WINESERVER
