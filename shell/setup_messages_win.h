#pragma once
#include <windows.h>

// Step messages the background window posts to itself.
const UINT WM_SETUP_LICENSE = WM_USER + 82;
const UINT WM_SETUP_DIRECTORY = WM_USER + 83;
const UINT WM_SETUP_INSTALL = WM_USER + 84;
const UINT WM_SETUP_COMPLETE = WM_USER + 85;
