#pragma once
// Resource identifiers shared by the installer's code and resources/setup.rc.
// Kept free of C++ so that windres can read it.

#include "shared/package_resource_id.h" /* IDR_PACKAGE, the icon, the dialogs */

#define IDC_TEXT 1000
#define IDC_RUN_APP 1002

/* The install step's window, shown while a package in the streamed form is written. */
#define IDD_PROGRESS 107
#define IDC_FILE 1003
#define IDC_PROGRESS 1004

/* The directory step of a package with FEATURE_CHOOSE_DIRECTORY: the field,
   a Browse button for the system's folder picker and the space figures. */
#define IDD_CHOOSE_DIR 108
#define IDC_BROWSE 1005
#define IDC_SPACE 1006
