// The HTTP/1.1 server under the page server: asynchronous connections on a few threads, keep-alive,
// bounded request sizes, deadlines and a cap on connections. Handlers see a parsed request and fill a
// reply.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace server {

namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;

inline constexpr std::size_t kHeaderLimit = 16 * 1024;
inline constexpr std::size_t kBodyLimit = 64 * 1024;

struct Request {
    http::request<http::string_body> msg;
    std::string path;       // percent-decoded, without the query
    std::string rawQuery;   // as received, without the "?"
    bool mayBlock = false;  // the handler runs on the pool, where it may wait on the disk or the network
};

// The body is either static bytes (the page, the icon) or bytes the reply owns.
// Not movable: msg's body may point into owned.
struct Reply {
    Reply() { msg.result(http::status::ok); }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;

    void setStatic(std::string_view bytes) { msg.body() = {bytes.data(), bytes.size()}; }
    void setOwned(std::string bytes) {
        owned = std::move(bytes);
        msg.body() = {owned.data(), owned.size()};
    }
    void setShared(std::shared_ptr<const std::string> bytes) {
        shared = std::move(bytes);
        msg.body() = {shared->data(), shared->size()};
    }
    std::string_view body() const { return {msg.body().data(), msg.body().size()}; }
    // Asked by a handler that must wait: the server runs it again on the pool, on a fresh reply.
    void toPool() { pooled = true; }

    http::response<http::span_body<const char>> msg;
    std::string owned;
    std::shared_ptr<const std::string> shared;
    bool pooled = false;
};

using Handler = std::function<void(const Request&, Reply&)>;

// A stranger's program may open connections and never finish a request, or never read the reply:
// each waits only so long, and past the cap the longest-waiting ones make room for new ones.
struct Limits {
    std::chrono::milliseconds header{20'000};  // from a request's first byte to its end
    std::chrono::milliseconds idle{30'000};    // a kept-alive connection waiting for its next request
    std::chrono::milliseconds write{30'000};   // a reply that the client does not take
    std::size_t maxConnections = 1024;
};
// Handlers run on the connection's own thread; one that would block (a relay fetch, a file read) calls
// Reply::toPool and runs again on a pool of threads, so the page and the heartbeat never queue behind it.

// Connections a process may hold with fileLimit descriptors: what remains after the cache files,
// the relay's fetches and the browser's start have theirs.
std::size_t connectionCap(std::size_t fileLimit);

// The launcher's one form of error reply: plain text, the message and a line feed.
void errorReply(Reply& r, http::status status, std::string_view message);

// Splits an origin-form target into decoded path and raw query; nullopt when malformed.
std::optional<Request> parseTarget(http::request<http::string_body> msg);

// A request parser with the server's size limits.
void limit(http::request_parser<http::string_body>& parser);
// Runs the handler and frames its reply for the connection: keep-alive, length, the bodiless 204.
void answer(const Handler& handler, const Request& req, Reply& rep, bool keepAlive);

// Binds 127.0.0.1:port; nullopt when the port cannot be taken.
std::optional<tcp::acceptor> listen(boost::asio::io_context& io, unsigned short port);

// Accepts connections until the listener fails.
void serve(tcp::acceptor& listener, const Handler& handler, Limits limits = {});

}  // namespace server
