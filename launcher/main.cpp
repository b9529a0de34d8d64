// Start-up: take the port (or hand over to the running instance), serve the page, open the window,
// then live as long as the page's heartbeats say.
#include <boost/asio/io_context.hpp>
#include <charconv>
#include <thread>

#include "browser.h"
#include "cdn.h"
#include "embed.h"
#include "fallback.h"
#include "lifetime.h"
#include "pages.h"
#include "platform/platform.h"

namespace {

lifetime::Beats beats;  // the only state shared between tasks

#ifdef KARROWEN_TEST_SEAMS
// The test build only: tests point the relay at a local server, shorten its limit and the connection
// deadlines. The product never reads these variables.
std::optional<long> number(const char* name) {
    auto v = platform::env(name);
    long n = 0;
    if (!v || v->empty()) return std::nullopt;
    auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
    if (ec != std::errc() || end != v->data() + v->size() || n <= 0) return std::nullopt;
    return n;
}

void testSeams(cdn::Relay& relay, server::Limits& limits) {
    if (auto base = platform::env("KARROWEN_TEST_UPSTREAM"); base && !base->empty()) relay.fetchBase = *base;
    if (auto s = number("KARROWEN_TEST_RELAY_LIMIT")) relay.limit = std::chrono::seconds(*s);
    if (auto ms = number("KARROWEN_TEST_DEADLINE_MS"))
        limits.header = limits.idle = limits.write = std::chrono::milliseconds(*ms);
}
#endif

}  // namespace

int main() {
    platform::initProcess();
    std::filesystem::path base = platform::userCacheDir();
    if (base.empty()) base = platform::tempDir();
    const std::filesystem::path dataDir = base / "Karrowen";
    platform::makeDirs(dataDir);
    const std::string url = "http://127.0.0.1:" + std::to_string(pages::kPort) + "/";

    boost::asio::io_context io;
    auto listener = server::listen(io, pages::kPort);
    if (!listener) {
        browser::launch(url, false, dataDir);
        return 0;
    }

    static const std::string prepared = pages::prepare(embed::page());
    static cdn::Relay relay{dataDir / "cache"};
    relay.carried = std::make_shared<cdn::Carried>(fallback::builtIn());
    server::Limits limits;
    limits.maxConnections = server::connectionCap(platform::raiseFileLimit());
#ifdef KARROWEN_TEST_SEAMS
    testSeams(relay, limits);
#endif
    // Only this process writes the cache now that it holds the port: what a killed run left half
    // written goes.
    platform::removeUnfinished(relay.cacheDir);
    static const lifetime::Clock clock = lifetime::systemClock();
    using server::Reply;
    using server::Request;
    static const server::Handler handler = pages::guard(
        pages::router({
            {"/hb", [](const Request&, Reply& r) {
                 lifetime::heartbeat(beats, clock);
                 r.msg.result(server::http::status::no_content);
             }},
            {"/cdn/", [](const Request& q, Reply& r) { cdn::handle(relay, q, r); }},
            {"/icon.png", [](const Request&, Reply& r) { pages::icon(embed::iconPNG(), r); }},
            {"/bye", [](const Request&, Reply& r) {
                 r.msg.result(server::http::status::no_content);
                 std::thread([] { lifetime::byeTimer(beats, clock); }).detach();
             }},
            {"/", [](const Request& q, Reply& r) {
                 pages::index(prepared, q, r);
                 if (r.msg.result() == server::http::status::ok) lifetime::pageRequested(beats, clock);
             }},
        }),
        pages::kPort);

    std::thread([&listener, limits] { server::serve(*listener, handler, limits); }).detach();
    const auto started = std::chrono::steady_clock::now();
    std::thread([started] { lifetime::watchdog(beats, clock, started); }).detach();

    browser::launch(url, true, dataDir);
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
}
