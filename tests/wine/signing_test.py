#!/usr/bin/env python3
"""A setup made by tevo-build can be code-signed after the fact and still
works: a throwaway self-signed code-signing certificate from openssl, the
demo setup signed with osslsigncode and verified, still read by
`tevo-build list`, and still running under Wine to its licence dialog.
Embedding into the signed program is refused with a message that says to
sign after embedding.

Environment: as every Wine test (TEVO_BUILD, TEVO_WIN_BIN, WINEPREFIX).
"""

import os
import shutil
import subprocess
import tempfile

from wineharness import check, check_equal, main
import install_common as ic


def run(*args):
    p = subprocess.run(list(args), stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return p.returncode, p.stdout.decode("latin-1")


def test_signed_setup(s):
    work = tempfile.mkdtemp(prefix="tevo-signing-")
    try:
        key, cert = os.path.join(work, "key.pem"), os.path.join(work, "cert.pem")
        code, out = run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                        "-days", "2", "-subj", "/CN=tEvo Setup test signer",
                        "-addext", "extendedKeyUsage=codeSigning")
        check(code == 0, "openssl makes a code-signing certificate: " + out)

        setup = s.bin("demo/setup.exe")
        signed = os.path.join(work, "setup-signed.exe")
        code, out = run("osslsigncode", "sign", "-certs", cert, "-key", key, "-n", "tEvo Demo",
                        "-in", setup, "-out", signed)
        check(code == 0, "osslsigncode sign: " + out)
        code, out = run("osslsigncode", "verify", "-CAfile", cert, "-in", signed)
        check(code == 0 and "Signature verification: ok" in out, "osslsigncode verify: " + out)

        _, plain_list = run(s.tevo_build, "list", setup)
        code, signed_list = run(s.tevo_build, "list", signed)
        check(code == 0, "tevo-build list reads the signed setup: " + signed_list)
        check_equal(signed_list, plain_list, "the signed setup lists as the unsigned one")

        # Signing comes last: embedding into a signed program would break its signature.
        again = os.path.join(work, "again.exe")
        code, out = run(s.tevo_build, "setup", "--script", os.path.join(s.source, "demo", "script.txt"),
                        "--files", s.bin("demo/files"), "--license", os.path.join(s.source, "demo", "licence.txt"),
                        "--no-uninstaller", "--stub", signed, "-o", again)
        check(code == 1 and "sign the result" in out and not os.path.exists(again),
              "setup refuses a signed stub: " + out)

        proc = s.start(signed)
        s.wait(ic.LICENSE)
        s.screenshot("licence")
        s.click(ic.LICENSE, 2)  # decline: the setup ends without installing
        check_equal(s.exit_code(proc), 2, "exit code after declining")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main(test_signed_setup)
