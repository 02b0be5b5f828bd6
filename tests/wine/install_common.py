"""Shared steps of the install step's end-to-end tests: making setups,
walking a setup through its dialogs, and reading back what it wrote."""

import os
import subprocess
import tempfile

from wineharness import CheckFailed, check, check_equal

from setup_names import (COMPLETE, DEFAULT_PROGRAMS, DIRECTORY, IDC_RUN_APP, IDC_TEXT,  # noqa: F401
                         LICENSE, LOG_KEY_PREFIX, SHELL_FOLDERS, UNINSTALL_KEY, UNINSTALLER_FILE)


def make_setup(s, name, script, files=(), uninstaller=None, nopath=()):
    """Builds NAME.exe from the stub with a hand-made package.
    files: (relative path, bytes) in package order; nopath: contents of file
    nodes without a path node. Returns the setup's host path."""
    work = tempfile.mkdtemp(prefix="tevo-install-")
    items = []

    def content_file(data):
        path = os.path.join(work, "c%d" % len(os.listdir(work)))
        with open(path, "wb") as f:
            f.write(data)
        return s.windows_path(path)

    items += ["script", content_file(script.encode("latin-1"))]
    items += ["license", content_file(b"Install step test licence.\r\n")]
    if uninstaller is not None:
        items += ["uninstaller", content_file(uninstaller)]
    for path, data in files:
        items += ["file", path, content_file(data)]
    for data in nopath:
        items += ["nopath", content_file(data)]
    out = os.path.join(work, name + ".exe")
    code, text = s.run(s.bin("tests/wine/install-tool.exe"), "package", s.windows_path(out),
                       s.windows_path(s.bin("tevo-stub.exe")), *items)
    check(code == 0 and os.path.exists(out), "install-tool package %s: %s" % (name, text))
    return out


def start_and_accept(s, setup):
    """Starts a setup and accepts its licence; returns the process."""
    proc = s.start(setup)
    s.wait(LICENSE)
    s.click(LICENSE, 1)
    return proc


def confirm_directory(s, directory):
    s.wait(DIRECTORY)
    s.set_text(DIRECTORY, IDC_TEXT, directory)
    s.click(DIRECTORY, 1)


def finish(s, proc):
    """Closes the completion dialog without starting the application."""
    s.wait(COMPLETE)
    s.driver("setcheck", COMPLETE, IDC_RUN_APP, 0)
    s.click(COMPLETE, 1)
    check_equal(s.exit_code(proc), 0, "exit code")


def install(s, setup, directory):
    """A whole successful run into one directory."""
    proc = start_and_accept(s, setup)
    confirm_directory(s, directory)
    finish(s, proc)


def install_as_proposed(s, setup, proposed):
    """A whole successful run into the directory the dialog proposes, after
    checking that it proposes PROPOSED."""
    proc = start_and_accept(s, setup)
    s.wait(DIRECTORY)
    check_equal(s.get_text(DIRECTORY, IDC_TEXT), proposed, "the proposed install directory")
    s.click(DIRECTORY, 1)
    finish(s, proc)


def message_box(s):
    """Waits for the write-failure message box (no caption of its own, so
    Wine's default "Error") and returns its text."""
    s.wait("Error")
    return s.driver("statics", "Error")


def dismiss_message_box(s):
    s.click("Error", 1)
    s.gone("Error")


def read(s, windows_path):
    with open(s.unix_path(windows_path), "rb") as f:
        return f.read()


def exists(s, windows_path):
    return os.path.exists(s.unix_path(windows_path))


UTF8_MARK = b"\xef\xbb\xbf"


def read_log(s, directory):
    """DIRECTORY\\uninstall.inf as text: UTF-8 after its mark (a Unicode setup's), else ANSI."""
    data = read(s, directory + "\\uninstall.inf")
    if data.startswith(UTF8_MARK):
        return data[len(UTF8_MARK):].decode("utf-8")
    return data.decode("latin-1")


def log_lines(s, directory):
    """The records of DIRECTORY\\uninstall.inf; checks every line ends in CR LF."""
    data = read_log(s, directory)
    check(data.endswith("\r\n"), "log ends in CR LF")
    lines = data[:-2].split("\r\n")
    check("\n" not in "".join(lines) and "\r" not in "".join(lines), "every line ends in CR LF")
    return lines


def programs_folder(s):
    """The Programs folder as the installer reads it."""
    return s.reg_query(SHELL_FOLDERS, "Programs") or DEFAULT_PROGRAMS


def windows_dir(s):
    code, out = s.run("cmd", "/c", "echo", "%windir%")
    return out.strip()


def uninstall_string(s, directory):
    """The UninstallString a setup registers for an install in DIRECTORY."""
    return windows_dir(s) + "\\" + UNINSTALLER_FILE + " \"" + directory + "\\uninstall.inf\""


def link(s, windows_path):
    """(target, arguments, working directory, description) of a .lnk, as
    the shell link object reads them back."""
    code, out = s.run(s.bin("tests/wine/install-tool.exe"), "link", windows_path)
    check(code == 0, "install-tool link %s" % windows_path)
    fields = out.replace("\r\n", "\n").split("\n")
    return tuple(fields[:4])


def remove_tree(s, windows_path):
    subprocess.run(["rm", "-rf", s.unix_path(windows_path)], check=True)
