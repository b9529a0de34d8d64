// Finding and starting the browser window, and the fallback to the system's URL handler.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace browser {

using Env = std::function<std::optional<std::string>(const char*)>;
using Exists = std::function<bool(const std::string&)>;
using Lookup = std::function<std::optional<std::string>(std::string_view)>;  // a name on PATH

// Edge, Chrome, Brave, each under ProgramFiles(x86), ProgramFiles and LocalAppData; unset bases skipped.
std::vector<std::string> windowsCandidates(const Env& env);
// $BROWSER (a path, or a name on PATH), then the known browsers found on PATH.
std::vector<std::string> linuxCandidates(const Env& env, const Lookup& onPath);
// The first candidate that exists, or "".
std::string firstExisting(const std::vector<std::string>& candidates, const Exists& exists);
std::string findBrowser();

// The 16 switches, in order, for an app window on url with its own profile.
std::vector<std::string> switches(const std::string& url, const std::filesystem::path& profile);

// Opens url in a browser window; with first, waits for the browser and ends the process
// when it ran longer than 8 s.
void launch(const std::string& url, bool first, const std::filesystem::path& dataDir);
void fallbackOpen(const std::string& url);

}  // namespace browser
