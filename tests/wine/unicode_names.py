#!/usr/bin/env python3
"""Setups whose names come from several scripts, installed and uninstalled
under a Japanese, a Polish and a C locale (system code pages 932, 1250 and
1252): a Unicode setup installs every name exactly, whatever the system's
code page; so do ANSI setups made with --codepage 1252 and 932, which
record it. The shortcuts point at their installed targets, the Uninstall
entry carries the title, and the uninstaller removes everything."""

import os
import time

from wineharness import check, check_equal, main
import install_common as ic

PROGRAM_FILES = "C:\\Program Files\\tEvo\\"
ENTRY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"

# name: (setup, appname, title, shortcut folder, {relative path: contents},
#        {shortcut name: target relative to the install folder})
SETUPS = {
    "unicode": ("unicode_names", "\u0141\u00f3d\u017a Maps",
                "\u0141\u00f3d\u017a Maps \u65e5\u672c \u0395\u03bb\u03bb\u03ac\u03b4\u03b1 "
                "\u0639\u0631\u0628\u064a \U0001d11e 1.0",
                "\u0141\u00f3d\u017a Maps",
                {"\u30d7\u30ed\u30b0\u30e9\u30e0.exe": "MZ unicode program\r\n",
                 "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac\\\u03b1\u03c1\u03c7\u03b5\u03af\u03bf.txt":
                     "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac\r\n",
                 "\u0141\u00f3d\u017a.txt": "\u0141\u00f3d\u017a\r\n",
                 "\u0639\u0631\u0628\u064a.txt": "\u0639\u0631\u0628\u064a\r\n",
                 "\U0001d11e music.txt": "beyond the Basic Multilingual Plane\r\n"},
                {"\u5730\u56f3 \u03a7\u03ac\u03c1\u03c4\u03b7\u03c2": "\u30d7\u30ed\u30b0\u30e9\u30e0.exe",
                 "\u0141\u00f3d\u017a \U0001d11e Mapa":
                     "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac\\\u03b1\u03c1\u03c7\u03b5\u03af\u03bf.txt"}),
    "cp1252": ("ansi_cp1252", "Caf\u00e9", "Caf\u00e9 1.0", "tEvo",
               {"Caf\u00e9.exe": None, "Gr\u00f6\u00dfe\\na\u00efve.txt": "na\u00efve\r\n"},
               {"Caf\u00e9 Cr\u00e8me": "Caf\u00e9.exe"}),
    "cp932": ("ansi_cp932", "\u65e5\u672c\u8a9e\u30a2\u30d7\u30ea", "\u65e5\u672c\u8a9e\u30a2\u30d7\u30ea 1.0",
              "tEvo", {"\u65e5\u672c\\\u30c6\u30b9\u30c8.txt": "nihon\r\n", "\u30a2\u30d7\u30ea.exe": "MZ\r\n"},
              {"\u65e5\u672c\u8a9e\u30a2\u30d7\u30ea": "\u30a2\u30d7\u30ea.exe"}),
}

# The locale and the system code page Wine takes from it.
LOCALES = {"japanese": ("ja_JP.UTF-8", "932"), "polish": ("pl_PL.UTF-8", "1250"),
           "c": ("C.UTF-8", "1252")}


def hex_of(text):
    return text.encode("utf-8").hex()


def tool(s, *args):
    """Runs install-tool; on a loaded machine a Wine program has now and then
    failed to start, so a failure is tried twice more before it counts."""
    for attempt in range(3):
        code, out = s.run(s.bin("tests/wine/install-tool.exe"), *args)
        if code == 0 or args[0] == "wide-value":  # an absent value is an answer
            break
        time.sleep(1)
    return code, [bytes.fromhex(line.strip()).decode("utf-8") for line in out.splitlines()]


def entry_value(s, title, name):
    code, lines = tool(s, "wide-value", "hklm", hex_of(ENTRY + title), name)
    return lines[0] if code == 0 and lines else None


def files_below(folder):
    found = {}
    for root, _, names in os.walk(folder):
        for name in names:
            relative = os.path.relpath(os.path.join(root, name), folder).replace("/", "\\")
            with open(os.path.join(root, name), "rb") as f:
                found[relative] = f.read()
    return found


def install_and_remove(s, which):
    setup, appname, title, group, files, shortcuts = SETUPS[which]
    directory = PROGRAM_FILES + appname
    ic.remove_tree(s, directory)
    proc = s.start(s.bin("tests/wine/%s.exe" % setup), "/S")
    check_equal(s.exit_code(proc, timeout=120), 0, "%s: silent install" % which)

    installed = files_below(s.unix_path(directory))
    check_equal(sorted(installed), sorted(list(files) + ["uninstall.inf"]), "%s: installed names" % which)
    for name, text in files.items():
        if text is not None:
            check_equal(installed[name], text.encode("utf-8"), "%s: contents of %s" % (which, name))
    records = ic.log_lines(s, directory)
    for name in files:
        check("file=" + directory + "\\" + name in records, "%s: the log names %s: %r" % (which, name, records))
    check_equal(entry_value(s, title, "DisplayName"), title, "%s: the entry's name" % which)
    command = entry_value(s, title, "UninstallString")
    check(command and command.endswith('"' + directory + '\\uninstall.inf"'),
          "%s: the entry runs its log: %r" % (which, command))

    links = ic.programs_folder(s) + "\\" + group
    for name, target in shortcuts.items():
        code, fields = tool(s, "wide-link", hex_of(links + "\\" + name + ".lnk"))
        check_equal(code, 0, "%s: shortcut %s opens (%s)" % (which, name, s.last_errors[-300:]))
        check_equal(fields[0], directory + "\\" + target, "%s: shortcut %s points at its target" % (which, name))
        check(ic.exists(s, fields[0]), "%s: the target of %s is there" % (which, name))

    program, _, log = command.partition(" ")
    proc = s.start(program, "/S", log.strip('"'))
    check_equal(s.exit_code(proc, timeout=120), 0, "%s: silent uninstall of %r (%r)" % (
        which, command, proc.stderr.read()[-300:]))
    check(not ic.exists(s, directory), "%s: the install folder is gone" % which)
    check(not os.path.exists(s.unix_path(links)) or not os.listdir(s.unix_path(links)),
          "%s: the shortcuts are gone" % which)
    check(entry_value(s, title, "DisplayName") is None, "%s: the entry is gone" % which)


def given_folder(s):
    """/D= names a folder of any script: the command line is read wide."""
    s.env.update(LANG="pl_PL.UTF-8", LC_ALL="pl_PL.UTF-8")
    setup, appname, title, group, files, shortcuts = SETUPS["unicode"]
    directory = "C:\\\u00dcn\u00ef \u65e5\u672c\\\U0001d11e"
    ic.remove_tree(s, directory)
    proc = s.start(s.bin("tests/wine/%s.exe" % setup), "/S", "/D=" + directory)
    check_equal(s.exit_code(proc, timeout=120), 0, "silent install into the given folder")
    check_equal(sorted(files_below(s.unix_path(directory))), sorted(list(files) + ["uninstall.inf"]),
                "installed names in the given folder")
    command = entry_value(s, title, "UninstallString")
    check(command and command.endswith('"' + directory + '\\uninstall.inf"'), "the entry runs its log")
    program, _, log = command.partition(" ")
    check_equal(s.exit_code(s.start(program, "/S", log.strip('"')), timeout=120), 0, "silent uninstall")
    check(not ic.exists(s, directory), "the given folder is gone")


def through_the_dialogs(s):
    """By hand: the directory dialog proposes the product's folder of any
    script, and confirming it installs there (the field is read back wide)."""
    s.env.update(LANG="ja_JP.UTF-8", LC_ALL="ja_JP.UTF-8")
    setup, appname, title, group, files, shortcuts = SETUPS["unicode"]
    directory = PROGRAM_FILES + appname
    ic.remove_tree(s, directory)
    proc = ic.start_and_accept(s, s.bin("tests/wine/%s.exe" % setup))
    s.wait(ic.DIRECTORY)
    s.screenshot("directory")
    s.click(ic.DIRECTORY, 1)
    ic.finish(s, proc)
    check_equal(sorted(files_below(s.unix_path(directory))), sorted(list(files) + ["uninstall.inf"]),
                "installed names in the proposed folder")
    command = entry_value(s, title, "UninstallString")
    program, _, log = command.partition(" ")
    check_equal(s.exit_code(s.start(program, "/S", log.strip('"')), timeout=120), 0, "silent uninstall")
    check(not ic.exists(s, directory), "the folder is gone")


def under(locale):
    def run(s):
        # Set before the session's first Wine process: the wineserver and
        # every program then take their code page from it.
        name, code_page = LOCALES[locale]
        s.env.update(LANG=name, LC_ALL=name)
        code, out = s.run(s.bin("tests/wine/install-tool.exe"), "code-page")
        check_equal(out.strip(), code_page, "the system's code page under " + name)
        for which in SETUPS:
            install_and_remove(s, which)
    run.__name__ = "under_" + locale
    return run


if __name__ == "__main__":
    main(*[under(locale) for locale in LOCALES], given_folder, through_the_dialogs)
