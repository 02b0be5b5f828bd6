#pragma once
/* Where a setup program carries its package: resource type "BIN", this id.
   The installer looks it up, tevo-build embed writes it. Kept free of C++ so
   that windres can read it. */
#define IDR_PACKAGE 101
