// Start-up: take the port (or hand over to the running instance), serve the page, open the window,
// then live as long as the page's heartbeats say.
#include <boost/asio/io_context.hpp>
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

// Test-only overrides of where the relay fetches from and how long it waits; unset in the product.
cdn::Relay relayFor(const std::filesystem::path& dataDir) {
    cdn::Relay r{dataDir / "cache"};
    r.builtIn = fallback::builtIn();
    if (auto base = platform::env("KARROWEN_TEST_UPSTREAM"); base && !base->empty()) r.fetchBase = *base;
    if (auto limit = platform::env("KARROWEN_TEST_RELAY_LIMIT"); limit && !limit->empty())
        r.limit = std::chrono::seconds(std::atoi(limit->c_str()));
    return r;
}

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
    static const cdn::Relay relay = relayFor(dataDir);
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

    std::thread([&] { server::serve(*listener, handler); }).detach();
    const auto started = std::chrono::steady_clock::now();
    std::thread([started] { lifetime::watchdog(beats, clock, started); }).detach();

    browser::launch(url, true, dataDir);
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
}
