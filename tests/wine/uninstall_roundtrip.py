#!/usr/bin/env python3
"""Install, then uninstall the way a user's system does it: Wine's own
control-panel program `uninstaller` lists the product by its DisplayName and
`uninstaller --remove` runs its UninstallString. Covers the twelve-record
example and the demo, a file the user added, answering No, a program in use
while uninstalling, and the unattended /S run."""

from wineharness import check, check_equal, main
import install_common as ic
import uninstall_common as uc

EXAMPLE = "Demo 1.0"   # title of the twelve-record example package
DEMO = "tEvo Demo 1.0"
APP = "tEvo Demo"      # the demo application's window


def example_setup(s):
    return s.bin("tests/wine/uninstall_example.exe")


def test_example_and_demo(s):
    example_dir, demo_dir = "C:\\Program Files\\tEvo\\Demo", "C:\\Program Files\\tEvo\\tEvo Demo"
    ic.install(s, example_setup(s), example_dir)
    ic.install(s, s.bin("demo/setup.exe"), demo_dir)
    listing = uc.wine_list(s)
    check(EXAMPLE + "|||" + EXAMPLE in listing and DEMO + "|||" + DEMO in listing,
          "uninstaller --list lists both by DisplayName: %r" % listing)

    check_equal(uc.wine_remove(s, EXAMPLE), EXAMPLE + " was removed.", "final message")
    shortcuts = ic.programs_folder(s) + "\\tEvo"
    check(not ic.exists(s, shortcuts + "\\Demo.lnk"), "the example's shortcut is gone")
    # The Start-menu folder tEvo is shared: the demo's shortcuts keep it.
    check(ic.exists(s, shortcuts + "\\tEvo Demo.lnk") and ic.exists(s, demo_dir + "\\tevo-demo.exe"),
          "the other product stays")
    check(not ic.exists(s, example_dir), "example folder gone")
    # The publisher folder tEvo above it stays: the demo is installed in it too.
    check(ic.exists(s, "C:\\Program Files\\tEvo"), "the publisher folder stays while it holds the demo")

    check_equal(uc.wine_remove(s, DEMO), DEMO + " was removed.", "final message")
    uc.check_removed(s, example_dir, EXAMPLE)
    uc.check_removed(s, demo_dir, DEMO)
    check(not ic.exists(s, "C:\\Program Files\\tEvo"), "the publisher folder goes with the last product")


def test_user_file_and_no(s):
    directory = "C:\\Apps\\Kept"
    ic.install(s, example_setup(s), directory)
    installed = ["readme.txt", "data\\a.dat", "data\\b.dat", "uninstall.inf"]

    check_equal(uc.wine_remove(s, EXAMPLE, uc.IDNO), None, "no final message after No")
    check(all(ic.exists(s, directory + "\\" + name) for name in installed), "No removes nothing")
    check(s.reg_query(ic.UNINSTALL_KEY + EXAMPLE, "DisplayName") == EXAMPLE, "No keeps the entry")

    uc.write_host(s, directory + "\\data\\notes.txt", b"the user's own notes")
    text, code = uc.answer_and_finish(s, uc.start_uninstall_string(s, EXAMPLE))
    check_equal(code, 1, "exit code with a folder left")
    check(directory + "\\data - still holds files" in text, "the final message names the folder: %r" % text)
    check_equal(ic.read(s, directory + "\\data\\notes.txt"), b"the user's own notes", "the user's file")
    check(not any(ic.exists(s, directory + "\\" + name) for name in installed), "the product's files are gone")
    check(not ic.exists(s, ic.programs_folder(s) + "\\tEvo"), "Start-menu folder gone")
    check(s.reg_query(ic.UNINSTALL_KEY + EXAMPLE, "DisplayName") is None, "entry gone")
    ic.remove_tree(s, directory)


def test_program_in_use(s):
    directory = "C:\\Apps\\Busy"
    ic.install(s, s.bin("demo/setup.exe"), directory)
    app = s.start(s.unix_path(directory + "\\tevo-demo.exe"))
    s.wait(APP)

    text, code = uc.answer_and_finish(s, uc.start_uninstall_string(s, DEMO))
    check_equal(code, 1, "exit code with a file in use")
    check(directory + "\\tevo-demo.exe - in use" in text, "the final message names the program: %r" % text)
    check(ic.exists(s, directory + "\\tevo-demo.exe"), "the running program stays")
    check(not ic.exists(s, directory + "\\readme.txt"), "the rest is removed")
    check(not ic.exists(s, ic.programs_folder(s) + "\\tEvo"), "the shortcuts are removed")
    # The log and the entry stay, so the uninstall can run again.
    check(ic.exists(s, directory + "\\uninstall.inf"), "log kept")
    check(any(line.endswith("|||" + DEMO) for line in uc.wine_list(s)), "still listed")

    s.driver("close", APP)
    s.gone(APP)
    s.exit_code(app)
    check_equal(uc.wine_remove(s, DEMO), DEMO + " was removed.", "second run")
    uc.check_removed(s, directory, DEMO)


def test_silent(s):
    directory = "C:\\Apps\\Quiet"
    ic.install(s, example_setup(s), directory)
    uc.write_host(s, directory + "\\mine.txt", b"mine")
    # A box would wait for a click: ending by itself means no window was shown.
    check_equal(s.exit_code(uc.start_uninstall_string(s, EXAMPLE, "/S"), timeout=60), 1,
                "exit code with a folder left")
    check(ic.exists(s, directory + "\\mine.txt") and not ic.exists(s, directory + "\\readme.txt"),
          "the user's file stays, the product's go")
    check(s.reg_query(ic.UNINSTALL_KEY + EXAMPLE, "DisplayName") is None, "entry gone")

    ic.remove_tree(s, directory)
    ic.install(s, example_setup(s), directory)
    check_equal(s.exit_code(uc.start_uninstall_string(s, EXAMPLE, "/S"), timeout=60), 0, "exit code")
    uc.check_removed(s, directory, EXAMPLE)


if __name__ == "__main__":
    main(test_example_and_demo, test_user_file_and_no, test_program_in_use, test_silent)
