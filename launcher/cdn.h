// The CDN relay: "/cdn/" + host + path answered from the copy the executable carries, else from the
// disk cache, or fetched once and kept.
#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fallback.h"
#include "platform/platform.h"
#include "server.h"

namespace cdn {

// The hosts the page loads from, in rewrite order: engine build, engine examples, font
// stylesheet, font files.
inline constexpr std::array<std::string_view, 4> kHosts = {"cdnjs.cloudflare.com", "cdn.jsdelivr.net",
                                                           "fonts.googleapis.com", "fonts.gstatic.com"};
inline constexpr std::string_view kStyleHost = kHosts[2];
inline constexpr std::string_view kFontHost = kHosts[3];
inline constexpr std::string_view kUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 "
    "Safari/537.36";
inline constexpr std::chrono::seconds kLimit{30};
// The page's files come to about 1.5 MB: room for them several times over, for a build that carries none.
inline constexpr std::size_t kMemoryBudget = 16u << 20;

// Cached files kept in memory once read, so that a hit costs a status query instead of a file read.
// A copy is served only while its file on disk is the one it was read from; a file over the budget
// is never kept, and the least recently served copies make room for new ones.
class Memory {
  public:
    using Bytes = std::shared_ptr<const std::string>;
    explicit Memory(std::size_t budget = kMemoryBudget) : budget_(budget) {}
    // The copy of url's file, when there is one and the file has not changed since.
    Bytes fresh(const std::string& url);
    void keep(const std::string& url, std::filesystem::path file, platform::Stamp stamp, Bytes bytes);
    std::size_t used();

  private:
    struct Copy {
        std::filesystem::path file;
        platform::Stamp stamp;
        Bytes bytes;
        std::uint64_t served = 0;
    };
    void drop(std::map<std::string, Copy>::iterator it);
    std::mutex m_;
    std::map<std::string, Copy> copies_;
    std::size_t budget_, used_ = 0;
    std::uint64_t clock_ = 0;
};

// The copies the executable carries, each opened on its first request and kept in memory: what the
// page references is served with no disk read, no name lookup and no connection.
class Carried {
  public:
    explicit Carried(std::span<const fallback::Copy> copies = {}) : copies_(copies) {}
    const fallback::Copy* find(std::string_view url) const { return fallback::find(copies_, url); }
    // The body, once a request has opened it; else nullptr.
    Memory::Bytes opened(const fallback::Copy& c);
    // Opens and keeps the body; nullptr when the stored bytes do not open (a broken build).
    Memory::Bytes open(const fallback::Copy& c);

  private:
    std::span<const fallback::Copy> copies_;
    std::mutex m_;
    std::map<const fallback::Copy*, Memory::Bytes> bodies_;
};

struct Relay {
    std::filesystem::path cacheDir;
    // What replaces "https://" when fetching; only tests point it elsewhere (a local server).
    std::string fetchBase = "https://";
    std::chrono::seconds limit = kLimit;
    // Answers before the cache and the network, whatever they hold; never written to the cache.
    // Shared by copies of the relay, like memory.
    std::shared_ptr<Carried> carried = std::make_shared<Carried>();
    std::shared_ptr<Memory> memory = std::make_shared<Memory>();
};

struct Target {
    std::string_view host;
    std::string_view rest;  // from the "/" after the host on
};
// host and rest of a relay path (decoded, "/cdn/" prefix included); nullopt for what is not relayed.
std::optional<Target> target(std::string_view path);
std::string upstreamURL(const Target& t, std::string_view rawQuery);
// 40 lowercase hex digits of the SHA-1 of the URL.
std::string cacheKey(std::string_view url);
std::string_view contentType(const Target& t);

// A carried file, or a hit whose copy is in memory, is answered at once; anything that opens a carried
// copy, reads the disk or the network asks for the pool (Reply::toPool) and is answered there.
void handle(const Relay& relay, const server::Request& req, server::Reply& rep);

}  // namespace cdn
