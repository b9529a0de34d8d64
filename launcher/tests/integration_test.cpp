// The launcher as the player's machine runs it: on 127.0.0.1:47813 with a temporary cache folder, a
// recording stand-in for the browser, and a local upstream in place of the CDNs. That needs the test
// build (karrowen-test); one test proves the product (karrowen) ignores the test seams.
// Run under `flock /tmp/karrowen-port.lock` (CTest does), since other suites start it too.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "cdn.h"
#include "fallback.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;
using namespace std::chrono_literals;

const fs::path kProduct = KARROWEN_BINARY;
const fs::path kTestBuild = KARROWEN_TEST_BINARY;
constexpr unsigned short kPort = 47813;

std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

bool portAnswers() {
    asio::io_context io;
    tcp::socket s(io);
    boost::system::error_code ec;
    s.connect({asio::ip::make_address_v4("127.0.0.1"), kPort}, ec);
    return !ec;
}

// A started launcher; killed on destruction if still running.
struct Launcher {
    pid_t pid = -1;

    // fileLimit, when given, is the launcher's limit on open descriptors (soft and hard).
    Launcher(const fs::path& home, const std::map<std::string, std::string>& extra,
             const fs::path& binary = kTestBuild, int fileLimit = 0) {
        std::map<std::string, std::string> vars;
        for (char** e = environ; *e; ++e) {
            std::string kv = *e;
            size_t eq = kv.find('=');
            vars[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
        vars["XDG_CACHE_HOME"] = (home / "cache").string();
        for (const auto& [k, v] : extra) vars[k] = v;
        std::vector<std::string> kvs;
        for (const auto& [k, v] : vars) kvs.push_back(k + "=" + v);
        std::vector<char*> envp;
        for (auto& kv : kvs) envp.push_back(kv.data());
        envp.push_back(nullptr);
        std::vector<std::string> args = {binary.string()};
        if (fileLimit > 0) {
            std::string n = std::to_string(fileLimit);
            args = {"/usr/bin/prlimit", "--nofile=" + n + ":" + n, "--", binary.string()};
        }
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    }
    ~Launcher() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    // Exit status once the process ended within the limit, else nullopt.
    std::optional<int> exitWithin(std::chrono::milliseconds limit) {
        for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
            int st = 0;
            if (::waitpid(pid, &st, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
            }
            std::this_thread::sleep_for(20ms);
        }
        return std::nullopt;
    }
    bool waitForPort() {
        for (int i = 0; i < 250; ++i) {
            if (portAnswers()) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
};

using Response = http::response<http::string_body>;

Response fetch(http::verb method, const std::string& target,
               std::map<std::string, std::string> headers = {}) {
    asio::io_context io;
    tcp::socket s(io);
    s.connect({asio::ip::make_address_v4("127.0.0.1"), kPort});
    http::request<http::string_body> req{method, target, 11};
    req.set(http::field::host, "127.0.0.1:47813");
    for (const auto& [k, v] : headers) req.set(k, v);
    req.prepare_payload();
    http::write(s, req);
    beast::flat_buffer buf;
    http::response_parser<http::string_body> p;
    p.body_limit(64 << 20);
    if (method == http::verb::head) p.skip(true);
    http::read(s, buf, p);
    return p.release();
}
Response get(const std::string& target, std::map<std::string, std::string> headers = {}) {
    return fetch(http::verb::get, target, std::move(headers));
}

// The upstream stand-in. Paths arrive as "/" + CDN host + path, as the relay's test base makes them.
struct Upstream {
    static constexpr std::size_t kHuge = (32u << 20) + (1u << 20);
    static inline const std::string kChunk = std::string(1u << 16, 'x');

    asio::io_context io;
    tcp::acceptor acceptor{io, {asio::ip::make_address_v4("127.0.0.1"), 0}};
    std::mutex m;
    std::vector<std::string> seen;  // target and User-Agent of every request, in order

    Upstream() {
        std::thread([this] {
            for (;;) {
                tcp::socket s(io);
                boost::system::error_code ec;
                acceptor.accept(s, ec);
                if (ec) return;
                std::thread([this, s = std::move(s)]() mutable { answer(std::move(s)); }).detach();
            }
        }).detach();
    }
    std::string base() const {
        return "http://127.0.0.1:" + std::to_string(acceptor.local_endpoint().port()) + "/";
    }
    std::vector<std::string> requests() {
        std::lock_guard l(m);
        return seen;
    }

    void answer(tcp::socket s) {
        boost::system::error_code ec;
        beast::flat_buffer buf;
        http::request<http::string_body> req;
        http::read(s, buf, req, ec);
        if (ec) return;
        std::string target(req.target());
        {
            std::lock_guard l(m);
            seen.push_back(target + " " + std::string(req[http::field::user_agent]));
        }
        auto reply = [&](std::string head, std::string_view body) {
            asio::write(s, asio::buffer(head + "\r\n\r\n"), ec);
            asio::write(s, asio::buffer(body), ec);
        };
        auto full = [&](int status, std::string_view body, std::string extra = "") {
            reply("HTTP/1.1 " + std::to_string(status) +
                      " X\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + extra,
                  body);
        };
        if (target == "/cdn.jsdelivr.net/npm/three@0.128.0/examples/js/loaders/GLTFLoader.js")
            full(200, "THREE.GLTFLoader=function(){};");
        else if (target == "/cdn.jsdelivr.net/npm/moved.js")
            full(301, "", "\r\nLocation: /cdn.jsdelivr.net/npm/target.js");
        else if (target == "/cdn.jsdelivr.net/npm/target.js")
            full(200, "landed");
        else if (target == "/cdn.jsdelivr.net/npm/partial.js")
            reply("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 100", "only ten b");
        else if (target == "/cdn.jsdelivr.net/npm/slow.js") {
            reply("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 10", "half ");
            std::this_thread::sleep_for(3s);  // past the relay's limit of 1 s in these tests
            asio::write(s, asio::buffer(std::string("later")), ec);
        } else if (target == "/cdn.jsdelivr.net/npm/huge.js") {
            // Over the cap, announced.
            reply("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + std::to_string(kHuge), "");
            for (std::size_t sent = 0; !ec && sent < kHuge; sent += kChunk.size())
                asio::write(s, asio::buffer(kChunk), ec);
        } else if (target == "/cdn.jsdelivr.net/npm/huge-unannounced.js") {
            // Over the cap, with no length until the connection closes.
            reply("HTTP/1.1 200 OK\r\nConnection: close", "");
            for (std::size_t sent = 0; !ec && sent < kHuge; sent += kChunk.size())
                asio::write(s, asio::buffer(kChunk), ec);
        } else if (target == "/cdn.jsdelivr.net/npm/to-file.js")
            full(302, "", "\r\nLocation: file:///etc/hostname");
        else if (target == "/cdn.jsdelivr.net/npm/to-ftp.js")
            full(302, "", "\r\nLocation: ftp://127.0.0.1/x.js");
        else if (target.starts_with("/fonts.googleapis.com/css2?"))
            full(200,
                 "@font-face{src:url(https://fonts.gstatic.com/s/caveat/v1/a.woff2)}"
                 "@font-face{src:url(https://fonts.gstatic.com/s/plex/v2/b.woff2)}");
        else
            full(404, "not here");
        s.shutdown(tcp::socket::shutdown_both, ec);
    }
};

// A browser stand-in: appends its arguments, one a line, then "--end--", to a file; sleeps if asked.
fs::path writeBrowser(const fs::path& dir, const std::string& name, int sleepSeconds) {
    fs::path script = dir / name;
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \""
                          << (dir / (name + ".args")).string() << "\"\necho --end-- >> \""
                          << (dir / (name + ".args")).string() << "\"\nsleep " << sleepSeconds << "\n";
    fs::permissions(script, fs::perms::owner_all);
    return script;
}

std::vector<std::vector<std::string>> recordedRuns(const fs::path& argsFile) {
    std::vector<std::vector<std::string>> runs(1);
    std::istringstream in(slurp(argsFile));
    for (std::string line; std::getline(in, line);) {
        if (line == "--end--")
            runs.emplace_back();
        else
            runs.back().push_back(line);
    }
    runs.pop_back();
    return runs;
}

fs::path freshDir(const std::string& name) {
    fs::path d = fs::temp_directory_path() / ("karrowen-it-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

// One running launcher shared by the tests that do not end it.
class Running : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_FALSE(portAnswers())
            << "127.0.0.1:47813 is taken by another program; these tests need it free";
        home = freshDir("running");
        upstream = std::make_unique<Upstream>();
        browserScript = writeBrowser(home, "browser", 0);
        launcher = std::make_unique<Launcher>(
            home, std::map<std::string, std::string>{{"BROWSER", browserScript.string()},
                                                     {"KARROWEN_TEST_UPSTREAM", upstream->base()},
                                                     {"KARROWEN_TEST_RELAY_LIMIT", "1"}});
        ASSERT_TRUE(launcher->waitForPort());
    }
    static void TearDownTestSuite() {
        launcher.reset();
        fs::remove_all(home);
    }
    static fs::path cacheFile(const std::string& url) {
        return home / "cache/Karrowen/cache" / cdn::cacheKey(url);
    }

    static inline fs::path home, browserScript;
    static inline std::unique_ptr<Upstream> upstream;
    static inline std::unique_ptr<Launcher> launcher;
};

// The launcher's own start, once it has reached the browser; a second start may have added more.
std::vector<std::vector<std::string>> startedRuns(const fs::path& argsFile) {
    std::vector<std::vector<std::string>> runs;
    for (int i = 0; i < 100 && runs.empty(); ++i, std::this_thread::sleep_for(20ms))
        runs = recordedRuns(argsFile);
    return runs;
}

TEST_F(Running, BrowserGetsTheAppWindowSwitchesAndItsOwnProfile) {
    auto runs = startedRuns(home / "browser.args");
    ASSERT_GE(runs.size(), 1u);
    const auto& args = runs[0];
    ASSERT_EQ(args.size(), 16u);
    EXPECT_EQ(args[0], "--app=http://127.0.0.1:47813/");
    EXPECT_EQ(args[1], "--user-data-dir=" + (home / "cache/Karrowen/profile").string());
    EXPECT_EQ(args[5], "--kiosk");
    EXPECT_EQ(args[15], "--overscroll-history-navigation=0");
    for (const auto& a : args) EXPECT_EQ(a.find("sandbox"), std::string::npos) << a;
    EXPECT_TRUE(fs::is_directory(home / "cache/Karrowen"));
    EXPECT_FALSE(fs::exists(home / "cache/Karrowen/profile"));  // the browser's to make
}

TEST_F(Running, ASecondStartOpensAnotherWindowAndEnds) {
    const size_t before = startedRuns(home / "browser.args").size();
    ASSERT_GE(before, 1u);
    Launcher second(home, {{"BROWSER", browserScript.string()}});
    EXPECT_EQ(second.exitWithin(5s), 0);
    auto runs = recordedRuns(home / "browser.args");
    ASSERT_EQ(runs.size(), before + 1);
    EXPECT_EQ(runs.back(), runs[0]);
    EXPECT_EQ(get("/hb").result(), http::status::no_content);  // the first is untouched
}

TEST_F(Running, RoutesAndHeaders) {
    struct Case {
        http::verb method;
        std::string target;
        std::map<std::string, std::string> headers;
        int status;
        std::string type, body;
        bool securityHeaders;
    };
    const Case cases[] = {
        {http::verb::get, "/?x=1", {}, 200, "text/html; charset=utf-8", "", true},
        {http::verb::post,
         "/",
         {{"Origin", "http://localhost:47813"}},
         200,
         "text/html; charset=utf-8",
         "",
         true},
        {http::verb::get, "/icon.png", {}, 200, "image/png", "", true},
        {http::verb::get, "/hb", {}, 204, "", "", true},
        {http::verb::get, "/hb/", {}, 404, "text/plain; charset=utf-8", "404 page not found\n", true},
        {http::verb::get, "/favicon.ico", {}, 404, "text/plain; charset=utf-8", "404 page not found\n", true},
        {http::verb::get,
         "/cdn/example.com/a.js",
         {},
         404,
         "text/plain; charset=utf-8",
         "404 page not found\n",
         true},
        {http::verb::get, "/", {{"Host", "localhost:47813"}}, 200, "text/html; charset=utf-8", "", true},
        {http::verb::get,
         "/",
         {{"Host", "127.0.0.1"}},
         403,
         "text/plain; charset=utf-8",
         "forbidden\n",
         false},
        {http::verb::get,
         "/",
         {{"Host", "[::1]:47813"}},
         403,
         "text/plain; charset=utf-8",
         "forbidden\n",
         false},
        {http::verb::get,
         "/hb",
         {{"Origin", "null"}},
         403,
         "text/plain; charset=utf-8",
         "forbidden\n",
         false},
        {http::verb::get,
         "/",
         {{"Origin", "http://127.0.0.1:47813/"}},
         403,
         "text/plain; charset=utf-8",
         "forbidden\n",
         false},
    };
    for (const auto& c : cases) {
        Response r = fetch(c.method, c.target, c.headers);
        SCOPED_TRACE(c.target);
        EXPECT_EQ(r.result_int(), c.status);
        EXPECT_EQ(r[http::field::content_type], c.type);
        if (!c.body.empty()) EXPECT_EQ(r.body(), c.body);
        EXPECT_EQ(r["X-Frame-Options"] == "DENY", c.securityHeaders);
        EXPECT_EQ(r["Content-Security-Policy"] == "frame-ancestors 'none'", c.securityHeaders);
    }

    Response page = get("/");
    EXPECT_EQ(page[http::field::cache_control], "no-store");
    EXPECT_NE(page.body().find("<link rel=\"apple-touch-icon\" href=\"/icon.png\">"), std::string::npos);
    EXPECT_NE(page.body().find("navigator.sendBeacon('/bye')"), std::string::npos);
    EXPECT_EQ(page.body().find("https://cdnjs.cloudflare.com"), std::string::npos);
    EXPECT_EQ(get("/icon.png").body().substr(0, 8), "\x89PNG\r\n\x1a\n");

    Response redirect = get("/cdn?a=1");
    EXPECT_EQ(redirect.result_int(), 301);
    EXPECT_EQ(redirect[http::field::location], "/cdn/?a=1");
    Response unclean = get("/cdn//cdn.jsdelivr.net/./x.js");
    EXPECT_EQ(unclean.result_int(), 301);
    EXPECT_EQ(unclean[http::field::location], "/cdn/cdn.jsdelivr.net/x.js");
}

TEST_F(Running, CacheHitsComeFromDiskIncludingEmptyFiles) {
    fs::create_directories(home / "cache/Karrowen/cache");
    std::ofstream(cacheFile("https://cdn.jsdelivr.net/npm/seeded.js")) << "seeded();";
    std::ofstream(cacheFile("https://fonts.gstatic.com/s/empty"));
    Response js = get("/cdn/cdn.jsdelivr.net/npm/seeded.js");
    EXPECT_EQ(js.result_int(), 200);
    EXPECT_EQ(js.body(), "seeded();");
    EXPECT_EQ(js[http::field::content_type], "application/javascript; charset=utf-8");
    Response empty = get("/cdn/fonts.gstatic.com/s/empty");
    EXPECT_EQ(empty.result_int(), 200);
    EXPECT_EQ(empty.body(), "");
    EXPECT_EQ(empty[http::field::content_type], "font/woff2");
    for (const auto& r : upstream->requests()) EXPECT_EQ(r.find("seeded"), std::string::npos) << r;
}

// A module the page does not reference, so the executable does not carry it.
TEST_F(Running, AMissIsFetchedOnceAndKept) {
    const std::string rest = "/npm/three@0.128.0/examples/js/loaders/GLTFLoader.js";
    for (int i = 0; i < 2; ++i) {
        Response r = get("/cdn/cdn.jsdelivr.net" + rest);
        EXPECT_EQ(r.result_int(), 200);
        EXPECT_EQ(r.body(), "THREE.GLTFLoader=function(){};");
    }
    EXPECT_EQ(slurp(cacheFile("https://cdn.jsdelivr.net" + rest)), "THREE.GLTFLoader=function(){};");
    int fetched = 0;
    for (const auto& r : upstream->requests()) {
        if (r.find("GLTFLoader.js") == std::string::npos) continue;
        ++fetched;
        EXPECT_EQ(r.substr(r.find(' ') + 1), cdn::kUserAgent);
    }
    EXPECT_EQ(fetched, 1);
}

// What the page references comes from the executable, ahead of a cache file under its name (here a
// stale one) and of the upstream, and is never written to the cache.
TEST_F(Running, CarriedFilesAreServedFromTheExecutableAlone) {
    auto copies = fallback::builtIn();
    ASSERT_FALSE(copies.empty()) << "this build carries no engine or fonts";
    fs::create_directories(home / "cache/Karrowen/cache");
    for (const auto& c : copies) std::ofstream(cacheFile(std::string(c.url))) << "stale";
    for (const auto& c : copies) {
        const std::string url(c.url);
        SCOPED_TRACE(url);
        Response r = get("/cdn/" + url.substr(8));
        EXPECT_EQ(r.result_int(), 200);
        EXPECT_TRUE(r.body() == fallback::open(c)) << r.body().size() << " bytes";
        EXPECT_EQ(r[http::field::content_type], cdn::contentType(*cdn::target("/cdn/" + url.substr(8))));
        EXPECT_EQ(slurp(cacheFile(url)), "stale");
    }
    for (const auto& r : upstream->requests())
        for (const auto& c : copies) {
            std::string path = std::string(c.url).substr(7);  // "/" + host + path, as the test base sends it
            EXPECT_NE(r.substr(0, r.find(' ')), path);
        }
}

TEST_F(Running, ARedirectEndingIn200IsCachedUnderTheAskedURL) {
    Response r = get("/cdn/cdn.jsdelivr.net/npm/moved.js");
    EXPECT_EQ(r.result_int(), 200);
    EXPECT_EQ(r.body(), "landed");
    EXPECT_EQ(slurp(cacheFile("https://cdn.jsdelivr.net/npm/moved.js")), "landed");
    EXPECT_FALSE(fs::exists(cacheFile("https://cdn.jsdelivr.net/npm/target.js")));
}

TEST_F(Running, FailedFetchesAreOfflineAndLeaveNoFile) {
    // A non-200, a body cut off part-way, and a body slower than the limit.
    for (const char* name : {"gone.js", "partial.js", "slow.js"}) {
        Response r = get(std::string("/cdn/cdn.jsdelivr.net/npm/") + name);
        EXPECT_EQ(r.result_int(), 502) << name;
        EXPECT_EQ(r.body(), "offline\n");
        EXPECT_EQ(r[http::field::content_type], "text/plain; charset=utf-8");
        EXPECT_FALSE(fs::exists(cacheFile(std::string("https://cdn.jsdelivr.net/npm/") + name))) << name;
    }
    for (const auto& f : fs::directory_iterator(home / "cache/Karrowen/cache"))
        EXPECT_EQ(f.path().filename().string().size(), 40u) << f.path();  // no stray temporaries
}

TEST_F(Running, BodiesOverTheCapAndRedirectsToOtherSchemesAreOffline) {
    for (const char* name : {"huge.js", "huge-unannounced.js", "to-file.js", "to-ftp.js"}) {
        Response r = get(std::string("/cdn/cdn.jsdelivr.net/npm/") + name);
        EXPECT_EQ(r.result_int(), 502) << name;
        EXPECT_EQ(r.body(), "offline\n") << name;
        EXPECT_FALSE(fs::exists(cacheFile(std::string("https://cdn.jsdelivr.net/npm/") + name))) << name;
    }
}

TEST_F(Running, TheFontStylesheetIsRelayedWithItsQueryAndFontLinksRewritten) {
    const std::string query = "family=Caveat:wght@400;700&family=IBM+Plex+Mono&display=swap";
    Response r = get("/cdn/fonts.googleapis.com/css2?" + query);
    EXPECT_EQ(r.result_int(), 200);
    EXPECT_EQ(r[http::field::content_type], "text/css; charset=utf-8");
    const std::string want =
        "@font-face{src:url(/cdn/fonts.gstatic.com/s/caveat/v1/a.woff2)}"
        "@font-face{src:url(/cdn/fonts.gstatic.com/s/plex/v2/b.woff2)}";
    EXPECT_EQ(r.body(), want);
    EXPECT_EQ(slurp(cacheFile("https://fonts.googleapis.com/css2?" + query)), want);
}

// Launchers started for one test each.
class Alone : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(portAnswers())
            << "127.0.0.1:47813 is taken by another program; these tests need it free";
        home = freshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        browser = writeBrowser(home, "browser", 0);
    }
    void TearDown() override { fs::remove_all(home); }
    fs::path home, browser;
};

TEST_F(Alone, TheProductIgnoresTheTestSeams) {
    Upstream upstream;
    Launcher l(home,
               {{"BROWSER", browser.string()},
                {"KARROWEN_TEST_UPSTREAM", upstream.base()},
                {"KARROWEN_TEST_RELAY_LIMIT", "1"},
                {"KARROWEN_TEST_DEADLINE_MS", "100"}},
               kProduct);
    ASSERT_TRUE(l.waitForPort());
    // Only the real CDN may answer this (and is unreachable in a test's network namespace).
    Response r = get("/cdn/cdn.jsdelivr.net/npm/target.js");
    EXPECT_NE(r.body(), "landed");
    EXPECT_TRUE(upstream.requests().empty());
    // Connection deadlines stay the product's: a kept-alive connection outlives 100 ms.
    asio::io_context io;
    tcp::socket s(io);
    s.connect({asio::ip::make_address_v4("127.0.0.1"), kPort});
    std::this_thread::sleep_for(600ms);
    http::request<http::string_body> req{http::verb::get, "/hb", 11};
    req.set(http::field::host, "127.0.0.1:47813");
    http::write(s, req);
    beast::flat_buffer buf;
    Response hb;
    boost::system::error_code ec;
    http::read(s, buf, hb, ec);
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_EQ(hb.result_int(), 204);
}

TEST_F(Alone, UnfinishedCacheWritesAreRemovedAtStart) {
    fs::path cache = home / "cache/Karrowen/cache";
    fs::create_directories(cache);
    const std::string key = cdn::cacheKey("https://cdn.jsdelivr.net/npm/kept.js");
    std::ofstream(cache / key) << "kept();";
    std::ofstream(cache / (key + ".tmp4242-123456789")) << "half";
    Launcher l(home, {{"BROWSER", browser.string()}});
    ASSERT_TRUE(l.waitForPort());
    EXPECT_EQ(get("/hb").result_int(), 204);  // served only once start-up is through
    EXPECT_FALSE(fs::exists(cache / (key + ".tmp4242-123456789")));
    EXPECT_EQ(get("/cdn/cdn.jsdelivr.net/npm/kept.js").body(), "kept();");
}

// A browser outlives the launcher (a window left open after the heartbeats stopped): it must not hold
// the port, the single-instance lock, or the next start would take it for a running launcher.
TEST_F(Alone, ABrowserThatOutlivesTheLauncherDoesNotHoldThePort) {
    const fs::path pidFile = home / "browser.pid";
    const fs::path slow = home / "slow-browser";
    std::ofstream(slow) << "#!/bin/sh\necho $$ > \"" << pidFile.string() << ".tmp\"\nmv \"" << pidFile.string()
                        << ".tmp\" \"" << pidFile.string() << "\"\nexec sleep 60\n";
    fs::permissions(slow, fs::perms::owner_all);
    {
        Launcher l(home, {{"BROWSER", slow.string()}}, kProduct);
        ASSERT_TRUE(l.waitForPort());
        for (int i = 0; i < 500 && !fs::exists(pidFile); ++i) std::this_thread::sleep_for(20ms);
        ASSERT_TRUE(fs::exists(pidFile)) << "the browser was not started";
    }
    const pid_t browserPid = std::stoi(slurp(pidFile));
    EXPECT_FALSE(portAnswers()) << "the browser kept the launcher's listening socket";
    ::kill(browserPid, SIGKILL);
}

// Idle connections from any local program, more than the launcher may hold under a low file limit
// and under the usual one: the heartbeat is still answered, well inside the page's 4 s rhythm.
TEST_F(Alone, TheHeartbeatIsAnsweredPast1500IdleConnections) {
    struct rlimit rl;
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &rl), 0);
    rl.rlim_cur = rl.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &rl), 0);
    ASSERT_GE(rl.rlim_cur, 1700u) << "this test holds 1,500 connections";
    for (int fileLimit : {512, 0}) {
        SCOPED_TRACE(fileLimit);
        Launcher l(home, {{"BROWSER", browser.string()}}, kTestBuild, fileLimit);
        ASSERT_TRUE(l.waitForPort());
        asio::io_context io;
        std::vector<tcp::socket> idle;
        for (int i = 0; i < 1500; ++i) {
            idle.emplace_back(io);
            idle.back().connect({asio::ip::make_address_v4("127.0.0.1"), kPort});
        }
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(get("/hb").result_int(), 204);
        EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
        EXPECT_EQ(get("/").result_int(), 200);
    }
}

TEST_F(Alone, IdleConnectionsAreClosedAfterTheDeadline) {
    Launcher l(home, {{"BROWSER", browser.string()}, {"KARROWEN_TEST_DEADLINE_MS", "300"}});
    ASSERT_TRUE(l.waitForPort());
    asio::io_context io;
    tcp::socket quiet(io), kept(io);
    quiet.connect({asio::ip::make_address_v4("127.0.0.1"), kPort});
    kept.connect({asio::ip::make_address_v4("127.0.0.1"), kPort});
    http::request<http::string_body> req{http::verb::get, "/hb", 11};
    req.set(http::field::host, "127.0.0.1:47813");
    http::write(kept, req);
    beast::flat_buffer buf;
    Response hb;
    http::read(kept, buf, hb);
    EXPECT_EQ(hb.result_int(), 204);
    for (tcp::socket* s : {&quiet, &kept}) {
        s->non_blocking(true);
        boost::system::error_code ec = asio::error::would_block;
        for (int i = 0; i < 500 && ec == asio::error::would_block; ++i, std::this_thread::sleep_for(10ms)) {
            char c;
            s->read_some(asio::buffer(&c, 1), ec);
        }
        EXPECT_EQ(ec, asio::error::eof);  // closed by the server within 5 s
    }
}

// Launchers started for one test each, to watch them end.
class Ending : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(portAnswers())
            << "127.0.0.1:47813 is taken by another program; these tests need it free";
        home = freshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { fs::remove_all(home); }
    fs::path home;
};

TEST_F(Ending, AFarewellWithoutHeartbeatEndsTheLauncher) {
    Launcher l(home, {{"BROWSER", writeBrowser(home, "browser", 0).string()}});
    ASSERT_TRUE(l.waitForPort());
    EXPECT_EQ(get("/hb").result_int(), 204);
    EXPECT_EQ(fetch(http::verb::post, "/bye").result_int(), 204);
    EXPECT_EQ(l.exitWithin(2s), std::nullopt);  // the farewell waits its 4 s
    EXPECT_EQ(l.exitWithin(6s), 0);
}

TEST_F(Ending, AHeartbeatAfterTheFarewellKeepsItRunning) {
    Launcher l(home, {{"BROWSER", writeBrowser(home, "browser", 0).string()}});
    ASSERT_TRUE(l.waitForPort());
    EXPECT_EQ(fetch(http::verb::post, "/bye").result_int(), 204);
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(get("/hb").result_int(), 204);
    EXPECT_EQ(l.exitWithin(5s), std::nullopt);
    EXPECT_TRUE(portAnswers());
}

TEST_F(Ending, ABrowserThatRanLongerThanEightSecondsTakesTheLauncherWithIt) {
    Launcher l(home, {{"BROWSER", writeBrowser(home, "browser", 9).string()}});
    ASSERT_TRUE(l.waitForPort());
    EXPECT_EQ(l.exitWithin(7s), std::nullopt);
    EXPECT_EQ(l.exitWithin(8s), 0);
}

}  // namespace
