#!/usr/bin/env bash
# Usage: logcheck.sh LOGCHECK_EXE EXPECTED_FILE
# Runs the log writer under Wine into C:\tevo-logcheck\Demo and compares the
# log it wrote with the expected bytes.
set -euo pipefail
exe=$1
expected=$2
: "${WINEPREFIX:?}" "${WINE64:?}"
dir="$WINEPREFIX/drive_c/tevo-logcheck/Demo"
log="$dir/uninstall.inf"
rm -rf "$WINEPREFIX/drive_c/tevo-logcheck"
mkdir -p "$dir"
"$WINE64" "$exe" 'C:\tevo-logcheck\Demo'
if ! cmp "$expected" "$log"; then
  echo "uninstall.inf differs from $expected:" >&2
  od -c "$log" >&2 || true
  exit 1
fi
echo "uninstall.inf: $(wc -c <"$log") bytes as expected"
