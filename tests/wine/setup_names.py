"""What the Wine tests, the demo and the start-up benchmark find a setup by:
the captions and control ids of its dialogs and message boxes, and the
registry paths and log records it writes. One module, so that a renamed
caption or key is changed in one place (the programs' own are in
resources/setup.rc, resources/resource_ids.h and shared/)."""

# Window captions.
LICENSE = "tEvo License Agreement"
DIRECTORY = "Install Directory"
COMPLETE = "Installation Complete"
PROGRESS = "Installing"  # the install step's window of a package in the streamed form
STOP_QUESTION = "Stop Installation"
IDC_FILE = 1003
IDC_PROGRESS = 1004
CREATE = "Create Directory"
DAMAGED = "Setup"
DAMAGED_MESSAGE = "The installer is damaged and cannot continue."
BACKGROUND = "Setup"
USAGE = "Setup"  # the message box of "setup.exe /?"
UNINSTALL_CAPTION = "tEvo Uninstall"

# Control ids: the standard buttons and resources/resource_ids.h.
IDOK, IDCANCEL, IDYES, IDNO = 1, 2, 6, 7
IDC_TEXT = 1000
IDC_RUN_APP = 1002
IDC_BROWSE = 1005  # the directory dialog of a package with the feature node
IDC_SPACE = 1006

# Registry paths, as `reg` takes them, and names (shared/windows_names.h).
CURRENT_VERSION = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion"
RUN_KEY = CURRENT_VERSION + "\\Run"
UNINSTALL_KEY = CURRENT_VERSION + "\\Uninstall\\"
# The entry of a setup for the current user only (scope=user).
USER_UNINSTALL_KEY = "HKCU" + UNINSTALL_KEY[len("HKLM"):]
SHELL_FOLDERS = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"
DEFAULT_PROGRAMS = "c:\\windows\\start menu\\programs"
# The uninstallers in the Windows directory: the tests run 64-bit setups,
# the 32-bit ones copy theirs under the other name.
UNINSTALLER_FILE = "tEvoUninstall64.exe"
UNINSTALLER_FILE_X86 = "tEvoUninstall.exe"

# The uninstall log's record of the Uninstall key (shared/uninstall_log_format.h).
LOG_KEY_PREFIX = "regkey=" + UNINSTALL_KEY[len("HKLM\\"):]
