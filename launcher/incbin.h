// Files copied into the executable by the assembler at build time (.incbin), the same way for g++
// and mingw: KARROWEN_BLOB(name, "file") defines name_start and name_end (one NUL byte follows).
#pragma once

#if defined(_WIN32)
#define KARROWEN_RODATA ".section .rdata,\"dr\"\n"
#define KARROWEN_BACK ".text\n"  // PE/COFF gas has no .previous
#else
#define KARROWEN_RODATA ".section .rodata\n"
#define KARROWEN_BACK ".previous\n"
#endif

#define KARROWEN_BLOB(name, file)     \
    KARROWEN_RODATA                   \
    ".balign 16\n"                    \
    ".global " #name "_start\n" #name \
    "_start:\n"                       \
    ".incbin \"" file                 \
    "\"\n"                            \
    ".global " #name "_end\n" #name   \
    "_end:\n"                         \
    ".byte 0\n" KARROWEN_BACK
