#include "winargs.h"

namespace platform {

std::string quoteArg(std::string_view arg) {
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) return std::string(arg);
    std::string out = "\"";
    size_t slashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        // Backslashes count as escapes only in front of a quote: double them there, and escape the quote.
        if (c == '"') slashes = slashes * 2 + 1;
        out.append(slashes, '\\');
        slashes = 0;
        out += c;
    }
    // Trailing backslashes sit before the closing quote, so they are doubled too.
    out.append(slashes * 2, '\\');
    out += '"';
    return out;
}

std::string commandLine(std::string_view exe, const std::vector<std::string>& args) {
    std::string line = "\"";
    line += exe;
    line += '"';
    for (const auto& a : args) {
        line += ' ';
        line += quoteArg(a);
    }
    return line;
}

}  // namespace platform
