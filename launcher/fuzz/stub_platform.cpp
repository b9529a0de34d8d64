// The platform seam for the fuzz build: cache reads hit or miss by the key's last digit, fetches answer
// at once (200 with a stylesheet-like body, or 404), writes go nowhere. Only what the request path
// uses is here.
#include "stub_platform.h"

#include "platform/platform.h"

namespace platform {

bool makeDirs(const fs::path&) {
    return true;
}

std::optional<std::string> readFile(const fs::path& p) {
    std::string name = p.filename().string();
    stub::touched.push_back(name);
    if (!name.empty() && name.back() >= '8') return std::string("cached bytes");
    return std::nullopt;
}

// No file stands still here: nothing is kept in memory, every hit reads the stub.
std::optional<Stamp> stamp(const fs::path&) {
    return std::nullopt;
}

bool writeFileAtomic(const fs::path& p, std::string_view) {
    stub::touched.push_back(p.filename().string());
    return true;
}

HttpReply httpsGet(const std::string& url, std::string_view, std::chrono::seconds) {
    stub::fetched.push_back(url);
    HttpReply r;
    r.status = url.size() % 3 == 0 ? 404 : 200;
    r.complete = true;
    r.body = "@font-face{src:url(https://fonts.gstatic.com/s/a.woff2)}https://fonts.gstatic.com";
    return r;
}

// Not the real digest: any 20 bytes that depend on every input byte serve the mapping.
std::array<std::uint8_t, 20> sha1(std::string_view bytes) {
    std::array<std::uint8_t, 20> out{};
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(h >> (8 * (i % 8)) ^ i);
    return out;
}

}  // namespace platform
