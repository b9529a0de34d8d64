// The built-in copies: opening them (stored or deflated), and the relay answering from them before its
// cache and the network, without writing them to the cache.
#include "fallback.h"

#include <gtest/gtest.h>

#include <boost/beast/zlib/deflate_stream.hpp>
#include <filesystem>
#include <fstream>

#include "cdn.h"

namespace {

namespace fs = std::filesystem;
namespace zlib = boost::beast::zlib;
using server::http::field;
using server::http::status;

std::string deflate(std::string_view in) {
    std::string out(in.size() + 1024, '\0');
    zlib::deflate_stream ds;
    ds.reset(9, 15, 8, zlib::Strategy::normal);
    zlib::z_params zs;
    zs.next_in = in.data();
    zs.avail_in = in.size();
    zs.next_out = out.data();
    zs.avail_out = out.size();
    boost::system::error_code ec;
    ds.write(zs, zlib::Flush::finish, ec);
    out.resize(zs.total_out);
    return out;
}

const std::string kScript = [] {
    std::string s;
    for (int i = 0; i < 200; ++i) s += "THREE.Pass" + std::to_string(i % 7) + "=function(){};\n";
    return s;
}();

TEST(BuiltInCopy, OpensOnlyToExactlyItsSize) {
    const std::string packed = deflate(kScript);
    ASSERT_LT(packed.size(), kScript.size());
    struct Case {
        const char* what;
        std::string stored;
        std::size_t size;
        bool deflated;
        std::optional<std::string> body;
    };
    const Case cases[] = {
        {"stored as is", "wOF2 font", 9, false, "wOF2 font"},
        {"empty", "", 0, false, ""},
        {"deflated", packed, kScript.size(), true, kScript},
        {"stored, size differs", "wOF2 font", 10, false, std::nullopt},
        {"deflated, cut short", packed.substr(0, packed.size() / 2), kScript.size(), true, std::nullopt},
        {"deflated, larger than said", packed, kScript.size() - 1, true, std::nullopt},
        {"deflated, smaller than said", packed, kScript.size() + 1, true, std::nullopt},
        {"not deflate at all", "plain text, not a stream", 24, true, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fallback::open({"https://x/", c.stored, c.size, c.deflated}), c.body) << c.what;
}

TEST(PackedPage, OpensFromItsSizeAndDeflate) {
    auto sized = [](std::uint64_t n, std::string_view rest) {
        std::string s;
        for (int i = 0; i < 8; ++i) s += static_cast<char>(n >> (8 * i) & 0xff);
        return s.append(rest);
    };
    const std::string packed = deflate(kScript);
    EXPECT_EQ(fallback::unpack(sized(kScript.size(), packed)), kScript);
    EXPECT_EQ(fallback::unpack(sized(kScript.size() + 256, packed)), std::nullopt);  // a size byte off
    EXPECT_EQ(fallback::unpack(sized(0, deflate(""))), "");
    EXPECT_EQ(fallback::unpack("\x05\0\0"), std::nullopt);
}

TEST(BuiltInCopy, EveryCopyThisBuildCarriesOpens) {
    for (const auto& c : fallback::builtIn()) {
        EXPECT_TRUE(c.url.starts_with("https://")) << c.url;
        auto body = fallback::open(c);
        ASSERT_TRUE(body) << c.url;
        EXPECT_GT(body->size(), 0u) << c.url;
    }
}

class RelayFallback : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("karrowen-fallback-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        packed = deflate(kScript);
        copies = {
            {"https://cdnjs.cloudflare.com/ajax/libs/three.js/r128/three.min.js", packed, kScript.size(),
             true},
            {"https://fonts.googleapis.com/css2?family=Caveat", "@font-face{}", 12, false},
            {"https://cdn.jsdelivr.net/npm/broken.js", "xx", 5, false},
        };
        // Nothing listens on port 9 of the loopback: every fetch fails at once.
        relay = cdn::Relay{dir / "cache", "http://127.0.0.1:9/", std::chrono::seconds(2),
                           std::make_shared<cdn::Carried>(copies)};
    }
    void TearDown() override { fs::remove_all(dir); }

    void get(const std::string& target, server::Reply& rep, bool mayBlock = true) {
        server::http::request<server::http::string_body> msg{server::http::verb::get, target, 11};
        auto req = *server::parseTarget(std::move(msg));
        req.mayBlock = mayBlock;  // true as on the server's pool
        cdn::handle(relay, req, rep);
    }
    bool cacheEmpty() const { return !fs::exists(dir / "cache") || fs::is_empty(dir / "cache"); }

    fs::path dir;
    std::string packed;
    std::vector<fallback::Copy> copies;
    cdn::Relay relay;
};

TEST_F(RelayFallback, ACarriedFileIsAnsweredFromItsCopyAndNotCached) {
    server::Reply js, css;
    get("/cdn/cdnjs.cloudflare.com/ajax/libs/three.js/r128/three.min.js", js);
    EXPECT_EQ(js.msg.result(), status::ok);
    EXPECT_EQ(js.body(), kScript);
    EXPECT_EQ(js.msg[field::content_type], "application/javascript; charset=utf-8");
    get("/cdn/fonts.googleapis.com/css2?family=Caveat", css);
    EXPECT_EQ(css.msg.result(), status::ok);
    EXPECT_EQ(css.body(), "@font-face{}");
    EXPECT_EQ(css.msg[field::content_type], "text/css; charset=utf-8");
    EXPECT_TRUE(cacheEmpty());
}

TEST_F(RelayFallback, OnlyTheExactAddressAndAWholeCopyAnswer) {
    // Another query is another resource; a copy that does not open is no answer.
    for (const char* t : {"/cdn/fonts.googleapis.com/css2?family=Caveat&display=swap",
                          "/cdn/fonts.googleapis.com/css2", "/cdn/cdn.jsdelivr.net/npm/broken.js",
                          "/cdn/cdnjs.cloudflare.com/ajax/libs/three.js/r128/three.js"}) {
        server::Reply r;
        get(t, r);
        EXPECT_EQ(r.msg.result(), status::bad_gateway) << t;
        EXPECT_EQ(r.body(), "offline\n") << t;
    }
    EXPECT_TRUE(cacheEmpty());
}

// A cache file under a carried address (an older build kept the CDN's own) is not read: the carried
// bytes are what the page was made with.
TEST_F(RelayFallback, TheCopyWinsOverACachedBody) {
    fs::create_directories(dir / "cache");
    const std::string url = "https://cdnjs.cloudflare.com/ajax/libs/three.js/r128/three.min.js";
    std::ofstream(dir / "cache" / cdn::cacheKey(url), std::ios::binary) << "var THREE={fromTheCDN:1};";
    server::Reply r;
    get("/cdn/cdnjs.cloudflare.com/ajax/libs/three.js/r128/three.min.js", r);
    EXPECT_EQ(r.msg.result(), status::ok);
    EXPECT_EQ(r.body(), kScript);
}

// The connection's own thread answers a carried file once it has been opened: no pool, so no disk and
// no network, on every later request. Only the first opening goes to the pool.
TEST_F(RelayFallback, AnOpenedCopyIsAnsweredOnTheConnectionsThread) {
    const std::string target = "/cdn/cdnjs.cloudflare.com/ajax/libs/three.js/r128/three.min.js";
    server::Reply before, opened, after;
    get(target, before, false);
    EXPECT_TRUE(before.pooled);
    get(target, opened);
    EXPECT_EQ(opened.body(), kScript);
    get(target, after, false);
    EXPECT_FALSE(after.pooled);
    EXPECT_EQ(after.msg.result(), status::ok);
    EXPECT_EQ(after.body(), kScript);
    EXPECT_EQ(after.msg[field::content_type], "application/javascript; charset=utf-8");
}

}  // namespace
