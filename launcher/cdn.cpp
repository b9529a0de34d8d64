// Relay requests: the carried copy, else a cache hit, else one upstream fetch that is cached only when it
// came back whole.
#include "cdn.h"

#include <algorithm>

#include "pages.h"

namespace cdn {

namespace http = server::http;

std::optional<Target> target(std::string_view path) {
    if (path.starts_with("/cdn/")) path.remove_prefix(5);
    size_t slash = path.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    Target t{path.substr(0, slash), path.substr(slash)};
    if (std::find(kHosts.begin(), kHosts.end(), t.host) == kHosts.end()) return std::nullopt;
    return t;
}

std::string upstreamURL(const Target& t, std::string_view rawQuery) {
    std::string url = "https://";
    url.append(t.host).append(t.rest);
    if (!rawQuery.empty()) url.append("?").append(rawQuery);
    return url;
}

std::string cacheKey(std::string_view url) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : platform::sha1(url)) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

std::string_view contentType(const Target& t) {
    if (t.host == kStyleHost) return "text/css; charset=utf-8";
    if (t.rest.ends_with(".js")) return "application/javascript; charset=utf-8";
    if (t.rest.find(".woff2") != std::string_view::npos) return "font/woff2";
    if (t.host == kFontHost) return "font/woff2";
    return "application/octet-stream";
}

Memory::Bytes Memory::fresh(const std::string& url) {
    std::unique_lock l(m_);
    auto it = copies_.find(url);
    if (it == copies_.end()) return nullptr;
    Copy c = it->second;
    l.unlock();
    // Asked outside the lock: a status query is a system call, and hits come from several threads.
    bool same = platform::stamp(c.file) == c.stamp;
    l.lock();
    it = copies_.find(url);
    if (it == copies_.end() || it->second.bytes != c.bytes) return same ? c.bytes : nullptr;
    if (!same) {
        drop(it);
        return nullptr;
    }
    it->second.served = ++clock_;
    return c.bytes;
}

void Memory::keep(const std::string& url, std::filesystem::path file, platform::Stamp stamp, Bytes bytes) {
    if (bytes->size() > budget_) return;
    std::lock_guard l(m_);
    if (auto it = copies_.find(url); it != copies_.end()) drop(it);
    while (used_ + bytes->size() > budget_) {
        auto oldest = std::min_element(copies_.begin(), copies_.end(), [](const auto& a, const auto& b) {
            return a.second.served < b.second.served;
        });
        drop(oldest);
    }
    used_ += bytes->size();
    copies_.emplace(url, Copy{std::move(file), stamp, std::move(bytes), ++clock_});
}

std::size_t Memory::used() {
    std::lock_guard l(m_);
    return used_;
}

void Memory::drop(std::map<std::string, Copy>::iterator it) {
    used_ -= it->second.bytes->size();
    copies_.erase(it);
}

Memory::Bytes Carried::opened(const fallback::Copy& c) {
    std::lock_guard l(m_);
    auto it = bodies_.find(&c);
    return it == bodies_.end() ? nullptr : it->second;
}

Memory::Bytes Carried::open(const fallback::Copy& c) {
    if (auto bytes = opened(c)) return bytes;
    // Opened outside the lock: two first requests may both inflate, and the first kept wins.
    auto body = fallback::open(c);
    if (!body) return nullptr;
    std::lock_guard l(m_);
    return bodies_.try_emplace(&c, std::make_shared<const std::string>(std::move(*body))).first->second;
}

namespace {

// The cache file's bytes, kept in memory when the file stood still while it was read.
Memory::Bytes readCached(Memory& memory, const std::string& url, const std::filesystem::path& file) {
    auto before = platform::stamp(file);
    auto bytes = platform::readFile(file);
    if (!bytes) return nullptr;
    auto shared = std::make_shared<const std::string>(std::move(*bytes));
    if (before && platform::stamp(file) == before) memory.keep(url, file, *before, shared);
    return shared;
}

}  // namespace

void handle(const Relay& relay, const server::Request& req, server::Reply& rep) {
    auto t = target(req.path);
    if (!t) return server::errorReply(rep, http::status::not_found, "404 page not found");
    std::string url = upstreamURL(*t, req.rawQuery);
    rep.msg.set(http::field::content_type, contentType(*t));
    // What the executable carries is what the page references, byte for byte: asking a CDN for it first
    // made every start wait out the network's time-outs where the network does not answer, and sent the
    // player's address to the CDNs and the font host for nothing.
    if (const fallback::Copy* copy = relay.carried->find(url)) {
        if (auto bytes = relay.carried->opened(*copy)) return rep.setShared(std::move(bytes));
        if (!req.mayBlock) return rep.toPool();
        if (auto bytes = relay.carried->open(*copy)) return rep.setShared(std::move(bytes));
        // A copy that does not open is a broken build (its tests fail); the path is relayed as any other.
    }
    if (auto bytes = relay.memory->fresh(url)) return rep.setShared(std::move(bytes));
    if (!req.mayBlock) return rep.toPool();

    std::filesystem::path file = relay.cacheDir / cacheKey(url);
    if (auto bytes = readCached(*relay.memory, url, file)) return rep.setShared(std::move(bytes));

    // Fetched under the same host and path, with the base swapped only when a test asks for it.
    std::string fetchURL = relay.fetchBase + url.substr(8);
    platform::HttpReply up = platform::httpsGet(fetchURL, kUserAgent, relay.limit);
    // A body cut off part-way is no resource: it is neither served as whole nor cached.
    if (up.status != 200 || !up.complete)
        return server::errorReply(rep, http::status::bad_gateway, "offline");

    std::string body = std::move(up.body);
    if (t->host == kStyleHost)
        body = pages::replaceAll(body, std::string("https://").append(kFontHost),
                                 std::string("/cdn/").append(kFontHost));
    // Not cached when the folder cannot be written; served all the same.
    if (platform::makeDirs(relay.cacheDir)) platform::writeFileAtomic(file, body);
    rep.setOwned(std::move(body));
}

}  // namespace cdn
