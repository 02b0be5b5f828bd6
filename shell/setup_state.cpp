/*
 * Defines the single `g_setup`, starting from its members' default values.
 */
#include "shell/setup_state.h"

SetupState g_setup;
