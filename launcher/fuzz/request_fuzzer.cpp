// What a stranger's program can send to the port, through the whole request path: the reader with
// its size limits, target splitting and percent-decoding, the guard, the router with its path
// cleaning and redirects, the relay's path-to-upstream mapping and cache naming, and the reply's
// framing. The relay's disk and network are the stubs of stub_platform.cpp. Several requests may
// follow each other in one input, as on a kept-alive connection.
#include <boost/asio/buffer.hpp>
#include <boost/beast/core.hpp>
#include <cstdint>
#include <sstream>

#include "cdn.h"
#include "pages.h"
#include "server.h"
#include "stub_platform.h"

namespace {

namespace http = server::http;
using server::Reply;
using server::Request;

const server::Handler& handler() {
    static const cdn::Relay relay{"/nonexistent/karrowen-fuzz/cache"};
    static const server::Handler h =
        pages::guard(pages::router({
                         {"/hb", [](const Request&, Reply& r) { r.msg.result(http::status::no_content); }},
                         {"/cdn/", [](const Request& q, Reply& r) { cdn::handle(relay, q, r); }},
                         {"/icon.png", [](const Request&, Reply& r) { pages::icon("\x89PNG", r); }},
                         {"/bye", [](const Request&, Reply& r) { r.msg.result(http::status::no_content); }},
                         {"/", [](const Request& q, Reply& r) { pages::index("<html>page</html>", q, r); }},
                     }),
                     pages::kPort);
    return h;
}

// Statuses the launcher may give; anything else is a fault.
bool known(http::status s) {
    switch (s) {
        case http::status::ok:
        case http::status::no_content:
        case http::status::moved_permanently:
        case http::status::forbidden:
        case http::status::not_found:
        case http::status::bad_gateway:
            return true;
        default:
            return false;
    }
}

void check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    for (int requests = 0; requests < 16 && !in.empty(); ++requests) {
        http::request_parser<http::string_body> parser;
        server::limit(parser);
        boost::beast::error_code ec;
        while (!in.empty() && !parser.is_done()) {
            std::size_t used = parser.put(boost::asio::buffer(in.data(), in.size()), ec);
            in.remove_prefix(used);
            if (ec == http::error::need_more && used > 0) continue;
            break;
        }
        if (!parser.is_done() && (!ec || ec == http::error::need_more)) parser.put_eof(ec);
        if (ec || !parser.is_done()) return 0;  // the connection would be refused or closed here

        bool keepAlive = parser.get().keep_alive();
        auto req = server::parseTarget(parser.release());
        if (!req) return 0;
        req->mayBlock = true;  // as on the pool: the relay's stubbed disk and network are reached
        stub::fetched.clear();
        Reply rep;
        server::answer(handler(), *req, rep, keepAlive);
        check(known(rep.msg.result()));

        // A relay fetch goes only to one of the four hosts, by https, for a path under "/cdn/".
        for (const std::string& url : stub::fetched) {
            check(req->path.starts_with("/cdn/"));
            bool listed = false;
            for (std::string_view host : cdn::kHosts)
                listed = listed || url.starts_with("https://" + std::string(host) + "/");
            check(listed);
        }
        // Every cache name the relay touched is a bare key inside the cache folder.
        for (const std::string& name : stub::touched) {
            check(name.size() == 40);
            check(name.find_first_not_of("0123456789abcdef") == std::string::npos);
        }
        stub::touched.clear();
        if (rep.msg.result() == http::status::forbidden) check(rep.msg["X-Frame-Options"].empty());
        if (rep.msg.result() == http::status::moved_permanently) {
            auto to = rep.msg[http::field::location];
            check(to.starts_with("/") && !to.starts_with("//"));  // never off to another host
        }

        std::ostringstream wire;
        wire << rep.msg;
        check(wire.str().starts_with("HTTP/1."));
        if (!keepAlive) return 0;
    }
    return 0;
}
