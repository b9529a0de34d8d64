// Windows command-line quoting, kept free of Windows headers so the rules are tested on any host.
// A child splits its command line with the C runtime's rules (CommandLineToArgvW); these functions
// produce the text that splits back into exactly the given arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One argument, quoted only when it must be: empty, or holding a blank, tab, newline or quote.
std::string quoteArg(std::string_view arg);

// The whole command line: the program name in quotes (it is parsed by other rules and can hold no
// quote), then every argument quoted by quoteArg, separated by single blanks.
std::string commandLine(std::string_view exe, const std::vector<std::string>& args);

}  // namespace platform
