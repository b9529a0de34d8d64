// Connection handling on Boost.Beast, synchronous I/O on one thread per connection: a slow relay
// fetch blocks only its own connection.
#include "server.h"

#include <boost/beast/core.hpp>
#include <thread>

namespace server {

namespace beast = boost::beast;
namespace asio = boost::asio;

void errorReply(Reply& r, http::status status, std::string_view message) {
    r.msg.result(status);
    r.msg.set(http::field::content_type, "text/plain; charset=utf-8");
    r.msg.set("X-Content-Type-Options", "nosniff");
    r.msg.erase(http::field::content_length);
    std::string body(message);
    body += '\n';
    r.setOwned(std::move(body));
}

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percentDecode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        if (i + 2 >= s.size()) return std::nullopt;
        int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

// Sends a bare error reply outside any handler, then closes: the request could not be read.
void refuse(tcp::socket& sock, http::status status, std::string_view message) {
    Reply r;
    errorReply(r, status, message);
    r.msg.keep_alive(false);
    r.msg.prepare_payload();
    beast::error_code ec;
    http::write(sock, r.msg, ec);
    sock.shutdown(tcp::socket::shutdown_send, ec);
    // Drain what the client is still sending, so closing does not reset the reply away.
    char sink[16384];
    std::size_t drained = 0;
    while (!ec && drained < (1u << 20)) drained += sock.read_some(asio::buffer(sink), ec);
}

void session(tcp::socket sock, const Handler& handler) {
    beast::error_code ec;
    sock.set_option(tcp::no_delay(true), ec);
    beast::flat_buffer buf;
    for (;;) {
        http::request_parser<http::string_body> parser;
        parser.header_limit(kHeaderLimit);
        parser.body_limit(kBodyLimit);
        http::read(sock, buf, parser, ec);
        if (ec == http::error::end_of_stream || ec == asio::error::eof || ec == asio::error::connection_reset)
            break;
        if (ec == http::error::header_limit)
            return refuse(sock, http::status::request_header_fields_too_large,
                          "request header fields too large");
        if (ec == http::error::body_limit)
            return refuse(sock, http::status::payload_too_large, "request body too large");
        if (ec) {
            if (!parser.got_some()) break;
            return refuse(sock, http::status::bad_request, "bad request");
        }
        bool head = parser.get().method() == http::verb::head;
        bool keepAlive = parser.get().keep_alive();
        unsigned version = parser.get().version();
        auto req = parseTarget(parser.release());
        if (!req) return refuse(sock, http::status::bad_request, "bad request");

        Reply rep;
        rep.msg.version(version);
        handler(*req, rep);
        rep.msg.keep_alive(keepAlive);
        if (rep.msg.result() == http::status::no_content)
            rep.msg.erase(http::field::content_length);  // a 204 carries no length
        else
            rep.msg.prepare_payload();
        http::response_serializer<http::span_body<const char>> sr(rep.msg);
        if (head)
            http::write_header(sock, sr, ec);
        else
            http::write(sock, sr, ec);
        if (ec || !keepAlive) break;
    }
    sock.shutdown(tcp::socket::shutdown_send, ec);
}

}  // namespace

std::optional<Request> parseTarget(http::request<http::string_body> msg) {
    std::string_view target(msg.target().data(), msg.target().size());
    if (target.empty() || target[0] != '/') return std::nullopt;
    size_t q = target.find('?');
    auto path = percentDecode(target.substr(0, q));
    if (!path) return std::nullopt;
    Request r{std::move(msg), std::move(*path), {}};
    if (q != std::string_view::npos) r.rawQuery = std::string(target.substr(q + 1));
    return r;
}

std::optional<tcp::acceptor> listen(asio::io_context& io, unsigned short port) {
    beast::error_code ec;
    tcp::acceptor a(io);
    tcp::endpoint ep(asio::ip::make_address_v4("127.0.0.1"), port);
    a.open(ep.protocol(), ec);
    if (ec) return std::nullopt;
#ifndef _WIN32
    // Lets a fresh start bind while the last run's connections linger in TIME_WAIT. On Windows the
    // same option would let two processes share the port, which is the single-instance lock.
    a.set_option(tcp::acceptor::reuse_address(true), ec);
#endif
    a.bind(ep, ec);
    if (ec) return std::nullopt;
    a.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return std::nullopt;
    return a;
}

void serve(tcp::acceptor& listener, const Handler& handler) {
    auto backoff = std::chrono::milliseconds(5);
    for (;;) {
        beast::error_code ec;
        tcp::socket sock(listener.get_executor());
        listener.accept(sock, ec);
        if (ec == asio::error::bad_descriptor || ec == asio::error::operation_aborted) return;
        if (ec) {
            // Out of descriptors or memory for a moment: wait and try again, as the page is still there.
            std::this_thread::sleep_for(backoff);
            backoff = std::min(backoff * 2, std::chrono::milliseconds(1000));
            continue;
        }
        backoff = std::chrono::milliseconds(5);
        try {
            std::thread([s = std::move(sock), &handler]() mutable {
                try {
                    session(std::move(s), handler);
                } catch (...) {
                    // A connection that fails (out of memory, say) takes down only itself.
                }
            }).detach();
        } catch (const std::system_error&) {
            // No thread to be had: the connection is closed and the client may retry.
        }
    }
}

}  // namespace server
