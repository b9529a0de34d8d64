// The HTTP/1.1 server under the page server: one thread per connection, keep-alive,
// bounded request sizes. Handlers see a parsed request and fill a reply.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http.hpp>
#include <functional>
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
    std::string path;      // percent-decoded, without the query
    std::string rawQuery;  // as received, without the "?"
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
    std::string_view body() const { return {msg.body().data(), msg.body().size()}; }

    http::response<http::span_body<const char>> msg;
    std::string owned;
};

using Handler = std::function<void(const Request&, Reply&)>;

// The launcher's one form of error reply: plain text, the message and a line feed.
void errorReply(Reply& r, http::status status, std::string_view message);

// Splits an origin-form target into decoded path and raw query; nullopt when malformed.
std::optional<Request> parseTarget(http::request<http::string_body> msg);

// Binds 127.0.0.1:port; nullopt when the port cannot be taken.
std::optional<tcp::acceptor> listen(boost::asio::io_context& io, unsigned short port);

// Accepts connections until the listener fails; each connection runs on a thread of its own.
void serve(tcp::acceptor& listener, const Handler& handler);

}  // namespace server
