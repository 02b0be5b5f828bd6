#pragma once
// Resource identifiers shared by the installer's code and resources/setup.rc.
// Kept free of C++ so that windres can read it.

#include "shared/package_resource_id.h" /* IDR_PACKAGE, the icon, the dialogs */

#define IDC_TEXT 1000
#define IDC_RUN_APP 1002
