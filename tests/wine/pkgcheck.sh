#!/usr/bin/env bash
# Usage: pkgcheck.sh PKGCHECK_EXE PACKAGE
# Runs pkgcheck under Wine and compares the tree it prints from its own
# resource with `tevo-build list` of the package it was built with.
set -euo pipefail
exe=$1
package=$2
: "${WINE64:?}" "${TEVO_BUILD:?}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$TEVO_BUILD" list "$package" >"$work/expected"
"$WINE64" "$exe" >"$work/actual"
if ! diff -u "$work/expected" "$work/actual"; then
  echo "pkgcheck's tree differs from tevo-build list" >&2
  exit 1
fi
grep -q compressed "$work/actual" || { echo "fixture package has no compressed node" >&2; exit 1; }
echo "pkgcheck: $(wc -l <"$work/actual") lines, same as tevo-build list"
