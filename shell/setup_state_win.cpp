/*
 * Provides the storage for the shell's shared state and given folder.
 */
#include "shell/setup_state_win.h"

SetupState g_setup;
char g_givenDir[INSTALL_DIR_SIZE];
