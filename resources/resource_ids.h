#pragma once
// Resource identifiers shared by the installer's code and resources/setup.rc.
// Kept free of C++ so that windres can read it.

#include "shared/package_resource_id.h" /* IDR_PACKAGE */
#define IDI_SETUP 102
#define IDD_LICENSE 103
#define IDD_INSTALL_DIR 104
#define IDD_COMPLETE 105
// The block formats the stub reads, as digits (RCDATA); without it, format 1 only.
#define IDR_BLOCK_FORMATS 106

#define IDC_TEXT 1000
#define IDC_RUN_APP 1002
