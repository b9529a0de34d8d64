// Built-in copies: made at build time by scripts/cdn-files.js from the npm packages, copied in by the
// assembler, looked up by upstream URL and inflated with Beast's own inflater, so that neither build
// links a compression library. KARROWEN_FALLBACK_BLOB and KARROWEN_FALLBACK_TABLE come from the build.
#include "fallback.h"

#include <algorithm>
#include <boost/beast/zlib/inflate_stream.hpp>
#include <cstdint>
#include <vector>

#include "incbin.h"

asm(KARROWEN_BLOB(karrowen_fallback, KARROWEN_FALLBACK_BLOB));
extern "C" const char karrowen_fallback_start[], karrowen_fallback_end[];

namespace fallback {

namespace zlib = boost::beast::zlib;

namespace {
struct Row {
    const char* url;
    std::size_t offset, stored, size;
    bool deflated;
};
constexpr Row kRows[] = {
#include KARROWEN_FALLBACK_TABLE
    {nullptr, 0, 0, 0, false},  // the table may be empty
};
}  // namespace

std::span<const Copy> builtIn() {
    static const std::vector<Copy> copies = [] {
        std::string_view blob(karrowen_fallback_start,
                              static_cast<std::size_t>(karrowen_fallback_end - karrowen_fallback_start));
        std::vector<Copy> v;
        for (const Row& r : kRows)
            if (r.url) v.push_back({r.url, blob.substr(r.offset, r.stored), r.size, r.deflated});
        return v;
    }();
    return copies;
}

const Copy* find(std::span<const Copy> copies, std::string_view url) {
    auto it = std::find_if(copies.begin(), copies.end(), [&](const Copy& c) { return c.url == url; });
    return it == copies.end() ? nullptr : &*it;
}

std::optional<std::string> open(const Copy& c) {
    if (c.deflated) return inflate(c.stored, c.size);
    if (c.stored.size() != c.size) return std::nullopt;
    return std::string(c.stored);
}

std::optional<std::string> inflate(std::string_view raw, std::size_t size) {
    std::string out(size, '\0');
    zlib::inflate_stream is;
    zlib::z_params zs;
    zs.next_in = raw.data();
    zs.avail_in = raw.size();
    zs.next_out = out.data();
    zs.avail_out = out.size();
    boost::system::error_code ec;
    is.write(zs, zlib::Flush::finish, ec);
    // The whole stream, ending exactly where the size says: anything else is a broken build.
    if (ec != zlib::error::end_of_stream || zs.total_out != size || zs.avail_in != 0) return std::nullopt;
    return out;
}

std::optional<std::string> unpack(std::string_view packed) {
    if (packed.size() < 8) return std::nullopt;
    std::uint64_t size = 0;
    for (int i = 7; i >= 0; --i) size = size << 8 | static_cast<std::uint8_t>(packed[i]);
    return inflate(packed.substr(8), size);
}

}  // namespace fallback
