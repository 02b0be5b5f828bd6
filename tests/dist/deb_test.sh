#!/usr/bin/env bash
# The Debian package as a user meets it: made by CPack from the host build
# tree, installed with dpkg, used through /usr/bin/tevo-build without
# --stub on the installed demo, and removed again.
#   tests/dist/deb_test.sh BUILD_DIR      (needs root: installs a package)
set -euo pipefail
build=$(cd "$1" && pwd)
tree_tool=$build/builder/tevo-build
version=$("$tree_tool" --version | sed 's/^tevo-build //')
work=$(mktemp -d)
installed=
cleanup() {
  [ -z "$installed" ] || dpkg -r tevo-setup >/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "deb_test: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/deb" >/dev/null)
deb=$work/deb/tevo-setup_${version}_amd64.deb
[ -f "$deb" ] || fail "cpack made no $(basename "$deb")"
dpkg-deb -f "$deb" Depends | grep -q libstdc++6 || fail "the package declares no dependencies"
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/tevo-build ./usr/share/tevo/tevo-stub.exe ./usr/share/tevo/tevo-uninstall.exe \
         ./usr/share/tevo/x64/tevo-stub.exe ./usr/share/tevo/x64/tevo-uninstall.exe \
         ./usr/share/doc/tevo-setup/copyright ./usr/share/doc/tevo-setup/changelog.gz \
         ./usr/share/doc/tevo/README.md ./usr/share/doc/tevo/docs/builder.md \
         ./usr/share/doc/tevo/tevo-build.txt ./usr/share/doc/tevo/demo/script.txt \
         ./usr/share/doc/tevo/demo/files/tevo-demo.exe; do
  grep -q " $f\$" <<<"$contents" || fail "$f missing from the package"
done

# Debian's own checks: no errors (a stripped program, copyright, changelog).
# Warnings (such as no manual page) are printed, not fatal.
if command -v lintian >/dev/null; then
  findings=$(lintian --allow-root "$deb" 2>&1 || true)
  [ -z "$findings" ] || echo "$findings" >&2
  ! grep -q '^E: ' <<<"$findings" || fail "lintian finds errors in the package"
else
  fail "lintian is not installed (scripts/bootstrap installs it)"
fi

# The programs are stripped whatever lintian's version counts as an error.
dpkg-deb -x "$deb" "$work/unpacked"
! readelf -S "$work/unpacked/usr/bin/tevo-build" | grep -q '\.symtab' || fail "/usr/bin/tevo-build is not stripped"
[ -s "$work/unpacked/usr/share/doc/tevo-setup/copyright" ] || fail "the copyright file is empty"
rm -rf "$work/unpacked"

dpkg -i "$deb" >/dev/null
installed=1
[ "$(/usr/bin/tevo-build --version)" = "tevo-build $version" ] || fail "wrong --version"

# The installed tool finds its stub and uninstaller in /usr/share/tevo by itself.
demo=/usr/share/doc/tevo/demo
args=(--script "$demo/script.txt" --files "$demo/files" --license "$demo/licence.txt" --seed 7)
(cd "$work" && /usr/bin/tevo-build setup "${args[@]}" -o setup.exe >/dev/null)
listing=$(/usr/bin/tevo-build list "$work/setup.exe")
grep -q '"tevo-demo.exe"' <<<"$listing" || fail "setup.exe does not carry the demo: $listing"
grep -q 'NODE_LICENSE' <<<"$listing" || fail "setup.exe carries no licence"
grep -q NODE_UNINSTALLER <<<"$listing" || fail "setup.exe carries no uninstaller"
[ "$(ls -A "$work")" = "$(printf 'deb\nsetup.exe')" ] || fail "setup left more than setup.exe: $(ls -A "$work")"
# The same as the build tree's tool makes from the same programs and seed.
"$tree_tool" setup "${args[@]}" --stub /usr/share/tevo/tevo-stub.exe \
  --uninstaller /usr/share/tevo/tevo-uninstall.exe -o "$work/tree.exe" >/dev/null
cmp -s "$work/setup.exe" "$work/tree.exe" || fail "installed and build-tree tools made different setups"
[ -x "$work/setup.exe" ] || fail "setup.exe was written without its execute bit"

# --arch x64: the 64-bit stub and uninstaller from /usr/share/tevo/x64, by themselves.
/usr/bin/tevo-build setup "${args[@]}" --arch x64 -q -o "$work/setup64.exe" || fail "setup --arch x64 failed"
"$tree_tool" setup "${args[@]}" --stub /usr/share/tevo/x64/tevo-stub.exe \
  --uninstaller /usr/share/tevo/x64/tevo-uninstall.exe -q -o "$work/tree64.exe" >/dev/null
cmp -s "$work/setup64.exe" "$work/tree64.exe" || fail "--arch x64 did not take the shipped 64-bit programs"
cmp -s "$work/setup.exe" "$work/setup64.exe" && fail "--arch x64 made the 32-bit setup"

dpkg -r tevo-setup >/dev/null
installed=
[ ! -e /usr/bin/tevo-build ] && [ ! -e /usr/share/tevo ] || fail "dpkg -r left files behind"
echo "deb_test: $(basename "$deb") built, installed, used and removed"
