// The fuzz build's platform: no disk, no network. It records what the relay asked of it.
#pragma once

#include <string>
#include <vector>

namespace stub {

inline std::vector<std::string> fetched;  // upstream URLs, in order
inline std::vector<std::string> touched;  // cache file names read or written

}  // namespace stub
