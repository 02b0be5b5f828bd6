#include "shell/setup_state_win.h"

SetupState g_setup;
