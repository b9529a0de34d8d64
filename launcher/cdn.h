// The CDN relay: "/cdn/" + host + path answered from the disk cache, or fetched once and kept.
#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fallback.h"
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

struct Relay {
    std::filesystem::path cacheDir;
    // What replaces "https://" when fetching; only tests point it elsewhere (a local server).
    std::string fetchBase = "https://";
    std::chrono::seconds limit = kLimit;
    // Answers for a miss that could not be fetched; never written to the cache.
    std::span<const fallback::Copy> builtIn;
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

void handle(const Relay& relay, const server::Request& req, server::Reply& rep);

}  // namespace cdn
