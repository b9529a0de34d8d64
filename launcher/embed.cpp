// The page and the icon, copied in by the assembler. KARROWEN_PAGE_PACKED and KARROWEN_ICON_FILE come
// from the build. The page is carried deflated (scripts/deflate.js), which keeps Karrowen.exe small, and
// opened once at start.
#include "embed.h"

#include <string>

#include "fallback.h"
#include "incbin.h"

asm(KARROWEN_BLOB(karrowen_page, KARROWEN_PAGE_PACKED));
asm(KARROWEN_BLOB(karrowen_icon, KARROWEN_ICON_FILE));

extern "C" const char karrowen_page_start[], karrowen_page_end[];
extern "C" const char karrowen_icon_start[], karrowen_icon_end[];

namespace embed {
std::string_view page() {
    // A page that does not open is a broken build; the integration tests would see an empty page.
    static const std::string text =
        fallback::unpack({karrowen_page_start, static_cast<size_t>(karrowen_page_end - karrowen_page_start)})
            .value_or(std::string());
    return text;
}
std::string_view iconPNG() {
    return {karrowen_icon_start, static_cast<size_t>(karrowen_icon_end - karrowen_icon_start)};
}
}  // namespace embed
