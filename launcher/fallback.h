// The engine and fonts carried inside the executable, the pinned bytes of what the page references: the
// relay answers those paths from them on every start, before its cache and without the network.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace fallback {

struct Copy {
    std::string_view url;     // the upstream URL it stands in for
    std::string_view stored;  // the bytes as carried: raw deflate when deflated
    std::size_t size;         // the body's size once opened
    bool deflated;
};

// The copies this executable carries (none in a build made without them).
std::span<const Copy> builtIn();

const Copy* find(std::span<const Copy> copies, std::string_view url);
// The body as the CDN serves it; nullopt when the stored bytes do not open to exactly `size` bytes.
std::optional<std::string> open(const Copy& c);

// Raw deflate opened to exactly `size` bytes, else nullopt.
std::optional<std::string> inflate(std::string_view raw, std::size_t size);
// A file packed by scripts/deflate.js (its size in 8 bytes, little-endian, then raw deflate).
std::optional<std::string> unpack(std::string_view packed);

}  // namespace fallback
