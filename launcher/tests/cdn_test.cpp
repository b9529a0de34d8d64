// Relay rules: which paths are relayed, the upstream URL, the cache key and the content type;
// cache hits and the offline reply through the handler.
#include "cdn.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;
using server::http::field;
using server::http::status;

// A new folder of this test's own under the temporary folder: two checkouts testing at once never
// share (or delete) each other's files.
fs::path privateDir() {
    // mkdtemp writes the real name over the six X's in place, so tmpl has to be a writable string;
    // after the call it holds the path of the folder just made.
    std::string tmpl = (fs::temp_directory_path() / "karrowen-cdn-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    return tmpl;
}

// A case with a null host must be refused. The rows fix the edges: a bare "/" after the host is
// path enough, while a host with nothing after it is not, and the host is compared whole and with
// its letter case, so a longer name that merely begins with a relayed host does not match.
TEST(Relay, OnlyTheFourHostsWithAPathAreRelayed) {
    struct Case {
        const char *path, *host, *rest;
    };
    const Case cases[] = {
        {"/cdn/cdnjs.cloudflare.com/ajax/libs/three.js/r128/three.min.js", "cdnjs.cloudflare.com",
         "/ajax/libs/three.js/r128/three.min.js"},
        {"/cdn/fonts.gstatic.com/", "fonts.gstatic.com", "/"},
        {"/cdn/", nullptr, nullptr},
        {"/cdn/cdn.jsdelivr.net", nullptr, nullptr},
        {"/cdn/CDN.jsdelivr.net/npm/a.js", nullptr, nullptr},
        {"/cdn/example.com/a.js", nullptr, nullptr},
        {"/cdn/fonts.gstatic.com.evil/a", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        auto t = cdn::target(c.path);
        // Refused cases end here, because t holds no value to look into.
        if (!c.host) {
            EXPECT_FALSE(t) << c.path;
            continue;
        }
        ASSERT_TRUE(t) << c.path;
        EXPECT_EQ(t->host, c.host);
        EXPECT_EQ(t->rest, c.rest);
    }
}

// An empty query adds no "?", and escapes such as %20 come out as they went in. The cache key is a
// hash of this URL, so decoding or re-encoding the query would move a resource to another key.
TEST(Relay, UpstreamURLKeepsTheRawQuery) {
    cdn::Target t{"fonts.googleapis.com", "/css2"};
    EXPECT_EQ(cdn::upstreamURL(t, ""), "https://fonts.googleapis.com/css2");
    EXPECT_EQ(cdn::upstreamURL(t, "family=Caveat&display=swap"),
              "https://fonts.googleapis.com/css2?family=Caveat&display=swap");
    EXPECT_EQ(cdn::upstreamURL(t, "a=%20b"), "https://fonts.googleapis.com/css2?a=%20b");
}

// The key doubles as the file name in the cache folder. Another hash, or uppercase digits, would
// turn every body already on a player's disk into a miss. The first two rows are the well-known
// digests of the empty input and "abc", which test the hash apart from any URL.
TEST(Relay, CacheKeyIsTheLowercaseHexSha1OfTheURL) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"https://cdnjs.cloudflare.com/ajax/libs/three.js/r128/three.min.js",
         "aace3d9a5ee06e82a25a658cb69fee184c772a94"},
        {"https://fonts.googleapis.com/css2?family=Caveat&display=swap",
         "d181db58e9a2f32d54294a2bd12a6df3b60dc1e5"},
    };
    for (auto [url, key] : cases) EXPECT_EQ(cdn::cacheKey(url), key) << url;
}

// Order decides where two rules fit: the stylesheet host wins over ".js", and ".js" wins over the
// font host. The row "/npm/f.woff2.map" shows that ".woff2" counts even when it is not at the end.
// What no rule names, including .css on another host, is application/octet-stream.
TEST(Relay, ContentTypeRulesInOrder) {
    struct Case {
        const char *host, *rest, *type;
    };
    const Case cases[] = {
        {"cdnjs.cloudflare.com", "/ajax/libs/three.js/r128/three.min.js",
         "application/javascript; charset=utf-8"},
        {"cdn.jsdelivr.net", "/npm/three@0.128.0/examples/js/postprocessing/UnrealBloomPass.js",
         "application/javascript; charset=utf-8"},
        {"fonts.googleapis.com", "/css2", "text/css; charset=utf-8"},
        {"fonts.googleapis.com", "/x.js", "text/css; charset=utf-8"},  // the stylesheet host wins
        {"fonts.gstatic.com", "/s/caveat/v1/abc", "font/woff2"},
        {"fonts.gstatic.com", "/s/a.js", "application/javascript; charset=utf-8"},
        {"cdn.jsdelivr.net", "/npm/f.woff2.map", "font/woff2"},
        {"cdn.jsdelivr.net", "/npm/a.css", "application/octet-stream"},
        {"cdn.jsdelivr.net", "/npm/a.json", "application/octet-stream"},
    };
    for (const auto& c : cases) EXPECT_EQ(cdn::contentType({c.host, c.rest}), c.type) << c.host << c.rest;
}

// Calls the handler directly, with no server or socket in front of it. Each test has a cache
// folder of its own and an upstream that cannot be reached, so a 200 can only come from what the
// test put in the folder.
class RelayHandler : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = privateDir();
        // Nothing listens on port 9 of the loopback: every fetch fails at once.
        relay = cdn::Relay{dir, "http://127.0.0.1:9/", std::chrono::seconds(2)};
    }
    void TearDown() override { fs::remove_all(dir); }

    // Parses the target into the request form the handler takes, then runs the handler once. With
    // mayBlock set it may read the disk and try the fetch in that call instead of asking to be run
    // again on the pool. The 11 stands for HTTP/1.1.
    void get(const std::string& target, server::Reply& rep) {
        server::http::request<server::http::string_body> msg{server::http::verb::get, target, 11};
        auto req = *server::parseTarget(std::move(msg));
        req.mayBlock = true;  // as on the server's pool
        cdn::handle(relay, req, rep);
    }

    fs::path dir;
    cdn::Relay relay;
};

TEST_F(RelayHandler, CacheHitsAreServedEvenWhenEmpty) {
    const std::pair<std::string, std::string> files[] = {
        {"https://cdnjs.cloudflare.com/ajax/libs/three.js/r128/three.min.js", "var THREE={};"},
        {"https://fonts.gstatic.com/s/a.woff2", ""},
    };
    // Opening the stream creates the file even when body is empty. The unnamed stream is closed at
    // the end of the statement, so the bytes are on disk before the first request.
    for (const auto& [url, body] : files) std::ofstream(dir / cdn::cacheKey(url), std::ios::binary) << body;

    server::Reply js;
    get("/cdn/cdnjs.cloudflare.com/ajax/libs/three.js/r128/three.min.js", js);
    EXPECT_EQ(js.msg.result(), status::ok);
    EXPECT_EQ(js.body(), "var THREE={};");
    EXPECT_EQ(js.msg[field::content_type], "application/javascript; charset=utf-8");

    // A file of zero bytes is a hit like any other. If the handler took an empty body for a
    // missing file, it would try the dead upstream and this would be a 502.
    server::Reply empty;
    get("/cdn/fonts.gstatic.com/s/a.woff2", empty);
    EXPECT_EQ(empty.msg.result(), status::ok);
    EXPECT_EQ(empty.body(), "");
    EXPECT_EQ(empty.msg[field::content_type], "font/woff2");
}

TEST_F(RelayHandler, MissWithoutNetworkIsOfflineAndCachesNothing) {
    server::Reply rep;
    get("/cdn/cdn.jsdelivr.net/npm/three@0.128.0/examples/js/shaders/CopyShader.js", rep);
    EXPECT_EQ(rep.msg.result(), status::bad_gateway);
    EXPECT_EQ(rep.body(), "offline\n");
    EXPECT_EQ(rep.msg[field::content_type], "text/plain; charset=utf-8");
    // Neither the "offline" text nor a half-made temporary may stay behind; a stored error text
    // would later be served as if it were the script.
    EXPECT_TRUE(fs::is_empty(dir));
}

// These are refused before any fetch: a relayed path with this dead upstream would give 502, not
// 404.
TEST_F(RelayHandler, UnknownHostOrMissingPathIs404) {
    for (const char* t :
         {"/cdn/", "/cdn/cdn.jsdelivr.net", "/cdn/Fonts.gstatic.com/a", "/cdn/example.org/a.js"}) {
        server::Reply rep;
        get(t, rep);
        EXPECT_EQ(rep.msg.result(), status::not_found) << t;
        EXPECT_EQ(rep.body(), "404 page not found\n");
    }
}

// What the server does: the connection's thread first, the pool when the handler asks for it.
struct Served {
    // True when the first pass gave the request over to the pool, which is how a test tells a disk
    // read or fetch from an answer out of memory.
    bool pooled = false;
    std::string body;
    server::http::status status{};
};
// The first pass leaves mayBlock unset. If the handler marks that reply as pooled, the reply is
// dropped and the same request runs again with mayBlock set, into a new Reply. The body is copied
// out as a string because both replies end with this function.
Served serve(const cdn::Relay& relay, const std::string& target) {
    server::http::request<server::http::string_body> msg{server::http::verb::get, target, 11};
    auto req = *server::parseTarget(std::move(msg));
    server::Reply first;
    cdn::handle(relay, req, first);
    if (!first.pooled) return {false, std::string(first.body()), first.msg.result()};
    req.mayBlock = true;
    server::Reply second;
    cdn::handle(relay, req, second);
    return {true, std::string(second.body()), second.msg.result()};
}

TEST_F(RelayHandler, HitsComeFromMemoryUntilTheFileChangesOrGoes) {
    const std::string url = "https://cdnjs.cloudflare.com/ajax/libs/three.js/r128/three.min.js";
    const std::string target = "/cdn/cdnjs.cloudflare.com/ajax/libs/three.js/r128/three.min.js";
    const fs::path file = dir / cdn::cacheKey(url);
    ASSERT_TRUE(platform::writeFileAtomic(file, "one"));

    // change runs just before the request; the other fields are what that request must then give.
    struct Step {
        const char* what;
        std::function<void()> change;
        bool pooled;
        std::string body;
        server::http::status status;
    };
    // The steps build on each other and must stay in this order: each "from memory" row relies on
    // the row before it having read the file. "two!" is a byte longer than "one", so the
    // replacement differs in size as well as in time. In the last row the bytes were still in
    // memory a step earlier, yet with the file gone they may not be served.
    const Step steps[] = {
        {"first read goes to the disk", [] {}, true, "one", status::ok},
        {"then from memory", [] {}, false, "one", status::ok},
        {"replaced file is read again", [&] { platform::writeFileAtomic(file, "two!"); }, true, "two!",
         status::ok},
        {"and kept again", [] {}, false, "two!", status::ok},
        {"removed file is a miss", [&] { fs::remove(file); }, true, "offline\n", status::bad_gateway},
    };
    for (const auto& s : steps) {
        s.change();
        Served got = serve(relay, target);
        EXPECT_EQ(got.pooled, s.pooled) << s.what;
        EXPECT_EQ(got.body, s.body) << s.what;
        EXPECT_EQ(got.status, s.status) << s.what;
    }
}

// With a budget of 10 bytes, a and b take 8. Adding c would make 12, so one entry has to go, and
// because a was asked for after b was put in, it is b that goes, leaving a and c at 8.
TEST(RelayMemory, StaysWithinItsBudgetDroppingTheLeastRecentlyServed) {
    fs::path dir = privateDir();
    cdn::Memory memory(10);
    // The file has to be written before keep is called, since the stamp is taken from the file on
    // disk and is dereferenced at once.
    auto put = [&](const std::string& name, std::string bytes) {
        platform::writeFileAtomic(dir / name, bytes);
        memory.keep(name, dir / name, *platform::stamp(dir / name),
                    std::make_shared<const std::string>(bytes));
    };
    put("a", "aaaa");
    put("b", "bbbb");
    ASSERT_TRUE(memory.fresh("a"));  // b is now the least recently served
    put("c", "cccc");
    EXPECT_TRUE(memory.fresh("a"));
    EXPECT_FALSE(memory.fresh("b"));
    EXPECT_TRUE(memory.fresh("c"));
    // These 19 bytes exceed the whole budget, so the entry is not kept at all. The 8 bytes still
    // in use show that a and c were not dropped in a vain attempt to make room.
    put("big", "more than ten bytes");
    EXPECT_FALSE(memory.fresh("big"));
    EXPECT_EQ(memory.used(), 8u);
    fs::remove_all(dir);
}

TEST(AtomicWrite, ReplacesTheFileAndLeavesNoTemporary) {
    fs::path dir = privateDir();
    EXPECT_TRUE(platform::writeFileAtomic(dir / "k", "first"));
    EXPECT_TRUE(platform::writeFileAtomic(dir / "k", "second"));
    EXPECT_EQ(platform::readFile(dir / "k"), "second");
    // One entry means only "k" is there; a temporary left beside it would make two.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    // A missing parent folder is reported as false rather than thrown.
    EXPECT_FALSE(platform::writeFileAtomic(dir / "missing" / "k", "x"));
    EXPECT_FALSE(platform::readFile(dir));  // a folder is no cache hit
    fs::remove_all(dir);
}

}  // namespace
