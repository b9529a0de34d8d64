// The launcher's only door to the operating system. Two backends implement it:
// windows.cpp (Win32, WinHTTP, CNG) and posix.cpp (Linux, libcurl, libcrypto).
// Nothing here throws; failures come back as empty optionals or false.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

// Environment variable, or nullopt when unset (an empty value is returned as "").
std::optional<std::string> env(const char* name);

// The per-user cache folder (LocalAppData on Windows, XDG cache on Linux); empty when unknown.
fs::path userCacheDir();
fs::path tempDir();

// A file-system status query succeeds: exists, of any kind.
bool exists(const fs::path& p);
// Creates p and its missing parents (0755 where modes apply).
bool makeDirs(const fs::path& p);
std::optional<std::string> readFile(const fs::path& p);
// What tells one version of a file from another without reading it: size, last write and the
// file's identity (an atomic replace makes a new file).
struct Stamp {
    std::uint64_t size = 0, written = 0, id = 0;
    bool operator==(const Stamp&) const = default;
};
// nullopt when p is missing or not a plain file.
std::optional<Stamp> stamp(const fs::path& p);
// Writes through a temporary file in the same folder, flushed to the disk and renamed into place
// (0644 where modes apply), so neither a reader nor a power loss leaves a torn or empty file.
bool writeFileAtomic(const fs::path& p, std::string_view bytes);
// Removes the temporary files of writes that never finished (the process ended mid-write).
void removeUnfinished(const fs::path& dir);

// A started child process; waiting is optional, the handle is released on destruction.
class Process {
  public:
    Process() = default;
    Process(Process&&) noexcept;
    Process& operator=(Process&&) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process();
    void wait();                // blocks until the child ends; result ignored
    std::intptr_t native = -1;  // pid, or process HANDLE
};

// Starts exe directly (no shell) with args, no standard streams, inheriting environment and folder.
std::optional<Process> start(const fs::path& exe, const std::vector<std::string>& args);
// Looks name up on the executable search path.
std::optional<fs::path> findOnPath(std::string_view name);
// The system's own URL handler (rundll32 url.dll,FileProtocolHandler / xdg-open); not waited for.
void openURL(const std::string& url);

// Far above anything the page loads: a longer body is a failed exchange, not a resource.
inline constexpr std::size_t kMaxBody = 32u << 20;

struct HttpReply {
    int status = 0;    // final status after redirects; 0 when the exchange failed
    std::string body;  // complete body, decoded; meaningful only when complete is true
    bool complete = false;
};
// One GET with its own client: follows up to 10 redirects, never from https to another scheme; limit
// covers the whole exchange; a body over kMaxBody fails it.
HttpReply httpsGet(const std::string& url, std::string_view userAgent, std::chrono::seconds limit);

std::array<std::uint8_t, 20> sha1(std::string_view bytes);

// Process-wide tuning done once at start, before any thread exists.
void initProcess();
// Raises the soft limit on open descriptors to the hard one; the number of descriptors now allowed.
std::size_t raiseFileLimit();

[[noreturn]] void exitNow();  // immediate exit with code 0, nothing flushed

}  // namespace platform
