#pragma once
/* The resources of a setup program that the installer and tevo-build both
   name: the package (type "BIN"), which the installer looks up and tevo-build
   embed writes, and what tevo-build checks a stub by. Kept free of C++ so
   that windres can read it. */
#define IDR_PACKAGE 101
#define IDI_SETUP 102
#define IDD_LICENSE 103
#define IDD_INSTALL_DIR 104
#define IDD_COMPLETE 105
/* The block formats the stub reads, as digits (RCDATA); without it, format 1 only. */
#define IDR_BLOCK_FORMATS 106
