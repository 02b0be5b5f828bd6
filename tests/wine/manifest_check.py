#!/usr/bin/env python3
"""Checks the application manifest of the installer and uninstaller programs:

    manifest_check.py PROGRAM... [--as-invoker PROGRAM...]

Each program must hold exactly one manifest resource, type 24 id 1, that is
well-formed XML asking for administrator rights and nothing else: an
assembly with trustInfo/security/requestedPrivileges/requestedExecutionLevel
level="requireAdministrator" uiAccess="false", and no other element (no
common-controls dependency, no DPI or compatibility entries), so the
programs' dialogs and painting stay as they are. A setup made by
tevo-build embed is checked the same way: embed keeps the stub's manifest.
The programs after --as-invoker (setups for the current user only) must ask
for the invoker's rights instead, level="asInvoker", in the same manifest.
"""

import os
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from shell_resources import read_pe_resources  # noqa: E402

RT_MANIFEST = 24
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
ELEMENTS = [ASM_V1 + "assembly", ASM_V3 + "trustInfo", ASM_V3 + "security",
            ASM_V3 + "requestedPrivileges", ASM_V3 + "requestedExecutionLevel"]


def check(path, level_wanted="requireAdministrator"):
    errors = []
    manifests = [(name, data) for rtype, name, _, data in read_pe_resources(path) if rtype == RT_MANIFEST]
    if [name for name, _ in manifests] != [1]:
        return ["expected one manifest, id 1; found ids %r" % [name for name, _ in manifests]]
    try:
        root = ET.fromstring(manifests[0][1])
    except ET.ParseError as error:
        return ["manifest is not well-formed XML: %s" % error]
    tags = [element.tag for element in root.iter()]
    if tags != ELEMENTS:
        errors.append("elements: expected %r, got %r" % (ELEMENTS, tags))
    if root.get("manifestVersion") != "1.0":
        errors.append("manifestVersion: %r" % root.get("manifestVersion"))
    level = root.find(".//" + ASM_V3 + "requestedExecutionLevel")
    if level is None or level.attrib != {"level": level_wanted, "uiAccess": "false"}:
        errors.append("requestedExecutionLevel: %r" % (None if level is None else level.attrib))
    return errors


def main():
    if len(sys.argv) < 2 or sys.argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        sys.exit(0 if len(sys.argv) > 1 else 2)
    failed = 0
    level = "requireAdministrator"
    programs = 0
    for path in sys.argv[1:]:
        if path == "--as-invoker":
            level = "asInvoker"
            continue
        programs += 1
        errors = check(path, level)
        for error in errors:
            print("FAIL %s: %s" % (os.path.basename(path), error))
        if not errors:
            print("PASS %s" % os.path.basename(path))
        failed += bool(errors)
    print("%d passed, %d failed" % (programs - failed, failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
