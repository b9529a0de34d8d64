// The assembler copies the files in at build time (.incbin), the same way for g++ and mingw.
// KARROWEN_PAGE_FILE and KARROWEN_ICON_FILE come from the build.
#include "embed.h"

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

asm(KARROWEN_BLOB(karrowen_page, KARROWEN_PAGE_FILE));
asm(KARROWEN_BLOB(karrowen_icon, KARROWEN_ICON_FILE));

extern "C" const char karrowen_page_start[], karrowen_page_end[];
extern "C" const char karrowen_icon_start[], karrowen_icon_end[];

namespace embed {
std::string_view page() {
    return {karrowen_page_start, static_cast<size_t>(karrowen_page_end - karrowen_page_start)};
}
std::string_view iconPNG() {
    return {karrowen_icon_start, static_cast<size_t>(karrowen_icon_end - karrowen_icon_start)};
}
}  // namespace embed
