#pragma once
// The calling convention of the programs' own callbacks: on i686 their
// arguments go in registers, as those of every other function of a program
// compiled whole do (the compiler cannot do it itself for a function whose
// address is taken). Elsewhere the default.
#if defined(__i386__)
#define TEVO_CALLBACK __attribute__((regparm(3)))
#else
#define TEVO_CALLBACK
#endif
