#!/usr/bin/env bash
# Usage: own_prefix.sh TEMPLATE PREFIX COMMAND [ARG...]
# Runs COMMAND in a fresh copy of the prepared Wine prefix TEMPLATE, so that
# tests never see each other's files, registry or wineserver and can run side
# by side. The copy is removed again when the command succeeds and kept for a
# look when it fails. The system folders (most of a prefix's 700 MB) are
# hard links, as no test writes there; everything else is a real copy.
set -uo pipefail
template=$1 prefix=$2
shift 2
rm -rf "$prefix"
mkdir -p "$(dirname "$prefix")"
cp -a --link "$template" "$prefix" || exit 1
(cd "$template" && find . -type f ! -path './drive_c/windows/system32/*' \
   ! -path './drive_c/windows/syswow64/*' ! -path './drive_c/windows/winsxs/*' -print0) |
  while IFS= read -r -d '' f; do
    cp -a --remove-destination "$template/$f" "$prefix/$f" || exit 1
  done || exit 1
export WINEPREFIX=$prefix
. "$(dirname "$0")/wine_paths.sh"
"$@"
status=$?
"$WINESERVER" -k >/dev/null 2>&1
"$WINESERVER" -w >/dev/null 2>&1
[ "$status" -eq 0 ] && rm -rf "$prefix"
exit "$status"
