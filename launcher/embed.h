// The page and the icon, carried inside the executable.
#pragma once

#include <string_view>

namespace embed {
std::string_view page();
std::string_view iconPNG();
}  // namespace embed
