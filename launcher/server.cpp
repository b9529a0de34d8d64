// Connection handling on Boost.Beast: every connection is asynchronous on a strand of its own, two
// threads drive them all, and handlers that may block (a relay fetch) run on a small pool, so a slow
// fetch or a stranger's idle sockets hold no thread and never keep the heartbeat from its answer.
#include "server.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <list>
#include <memory>
#include <mutex>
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

std::size_t connectionCap(std::size_t fileLimit) {
    // Cache files, fetches, the listener and the browser's start need a few hundred at most.
    constexpr std::size_t kKept = 256, kMost = 16384, kLeast = 16;
    if (fileLimit <= kKept + kLeast) return kLeast;
    return std::min(fileLimit - kKept, kMost);
}

void limit(http::request_parser<http::string_body>& parser) {
    parser.header_limit(kHeaderLimit);
    parser.body_limit(kBodyLimit);
}

void answer(const Handler& handler, const Request& req, Reply& rep, bool keepAlive) {
    handler(req, rep);
    rep.msg.keep_alive(keepAlive);
    if (rep.msg.result() == http::status::no_content)
        rep.msg.erase(http::field::content_length);  // a 204 carries no length
    else
        rep.msg.prepare_payload();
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

class Conn;

// What all connections share: the handler, the limits, the pool for blocking handlers and the
// registry of connections that may be closed to make room.
class Hub {
  public:
    Hub(asio::io_context& io, const Handler& handler, Limits limits)
        : io(io), handler(handler), limits(std::move(limits)) {
        // A quarter of the connections stay out of reach of blocking requests, for the page and the
        // heartbeat.
        maxBlocking = std::max<std::size_t>(1, this->limits.maxConnections * 3 / 4);
    }

    asio::io_context& io;
    const Handler& handler;
    const Limits limits;
    asio::thread_pool pool{16};

    // A new connection may come in; at the cap the longest-waiting connection is closed for it.
    bool admit();
    // A connection that waits on its client (for a request, or to take a reply) may be closed.
    void waiting(const std::shared_ptr<Conn>& c);
    void working(Conn& c);
    void gone(Conn& c);
    bool takeBlocking() {
        std::lock_guard l(m_);
        if (blocking_ >= maxBlocking) return false;
        ++blocking_;
        return true;
    }
    void releaseBlocking() {
        std::lock_guard l(m_);
        --blocking_;
    }

  private:
    std::mutex m_;
    std::list<std::weak_ptr<Conn>> waiting_;  // oldest first
    std::size_t live_ = 0, blocking_ = 0, maxBlocking = 1;
};

class Conn : public std::enable_shared_from_this<Conn> {
  public:
    Conn(tcp::socket s, Hub& hub) : stream_(std::move(s)), hub_(hub) {}
    ~Conn() { hub_.gone(*this); }

    void start() {
        beast::error_code ec;
        stream_.socket().set_option(tcp::no_delay(true), ec);
        asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->awaitRequest(); });
    }
    void evict() {
        asio::post(stream_.get_executor(), [self = shared_from_this()] { self->stream_.close(); });
    }

    // The hub's bookkeeping, under its lock.
    std::list<std::weak_ptr<Conn>>::iterator at;
    bool listed = false;

  private:
    // An idle connection waits for the first byte of its next request under the idle deadline; from
    // that byte on the whole request must come within the header deadline.
    void awaitRequest() {
        hub_.waiting(shared_from_this());
        if (buf_.size() > 0) return readRequest();
        stream_.expires_after(hub_.limits.idle);
        stream_.async_read_some(buf_.prepare(4096),
                                [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                    if (ec) return self->stream_.close();
                                    self->buf_.commit(n);
                                    self->readRequest();
                                });
    }

    void readRequest() {
        parser_.emplace();
        limit(*parser_);
        stream_.expires_after(hub_.limits.header);
        http::async_read(
            stream_, buf_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onRead(ec); });
    }

    void onRead(beast::error_code ec) {
        if (ec == http::error::header_limit)
            return refuse(http::status::request_header_fields_too_large, "request header fields too large");
        if (ec == http::error::body_limit)
            return refuse(http::status::payload_too_large, "request body too large");
        if (ec == http::error::end_of_stream || ec == asio::error::eof ||
            ec == asio::error::connection_reset || ec == beast::error::timeout ||
            ec == asio::error::operation_aborted || !parser_->got_some())
            return stream_.close();
        if (ec) return refuse(http::status::bad_request, "bad request");

        hub_.working(*this);
        head_ = parser_->get().method() == http::verb::head;
        keepAlive_ = parser_->get().keep_alive();
        unsigned version = parser_->get().version();
        req_ = parseTarget(parser_->release());
        parser_.reset();
        if (!req_) return refuse(http::status::bad_request, "bad request");
        rep_ = std::make_unique<Reply>();
        rep_->msg.version(version);

        if (!run()) return;
        if (!rep_->pooled) return write();
        if (!hub_.takeBlocking()) return refuse(http::status::service_unavailable, "busy");
        rep_ = std::make_unique<Reply>();
        rep_->msg.version(version);
        req_->mayBlock = true;
        asio::post(hub_.pool, [self = shared_from_this()] {
            bool ok = self->run();
            self->hub_.releaseBlocking();
            asio::post(self->stream_.get_executor(), [self, ok] {
                if (ok) self->write();
            });
        });
    }

    // A handler that fails (out of memory, say) takes down only its own connection.
    bool run() {
        try {
            answer(hub_.handler, *req_, *rep_, keepAlive_);
            return true;
        } catch (...) {
            asio::post(stream_.get_executor(), [self = shared_from_this()] { self->stream_.close(); });
            return false;
        }
    }

    void write() {
        req_.reset();
        hub_.waiting(shared_from_this());
        sr_.emplace(rep_->msg);
        stream_.expires_after(hub_.limits.write);
        auto done = [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec || !self->keepAlive_) return self->end();
            self->sr_.reset();
            self->rep_.reset();
            self->awaitRequest();
        };
        if (head_)
            http::async_write_header(stream_, *sr_, std::move(done));
        else
            http::async_write(stream_, *sr_, std::move(done));
    }

    void end() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        stream_.close();
    }

    // An error reply to a request that could not be read, then the connection ends.
    void refuse(http::status status, std::string_view message) {
        parser_.reset();
        req_.reset();
        rep_ = std::make_unique<Reply>();
        errorReply(*rep_, status, message);
        rep_->msg.keep_alive(false);
        rep_->msg.prepare_payload();
        hub_.waiting(shared_from_this());
        sr_.emplace(rep_->msg);
        stream_.expires_after(hub_.limits.write);
        http::async_write(stream_, *sr_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->stream_.close();
            self->stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
            self->stream_.expires_after(self->hub_.limits.header);
            self->drain();
        });
    }

    // Reads what the client is still sending, so that closing does not reset the reply away.
    void drain() {
        buf_.clear();
        stream_.async_read_some(buf_.prepare(16384),
                                [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                    self->drained_ += n;
                                    if (ec || self->drained_ >= (1u << 20)) return self->stream_.close();
                                    self->drain();
                                });
    }

    beast::tcp_stream stream_;
    Hub& hub_;
    beast::flat_buffer buf_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::optional<Request> req_;
    std::unique_ptr<Reply> rep_;
    std::optional<http::response_serializer<http::span_body<const char>>> sr_;
    bool head_ = false, keepAlive_ = false;
    std::size_t drained_ = 0;
};

bool Hub::admit() {
    std::shared_ptr<Conn> oldest;
    {
        std::lock_guard l(m_);
        // Room for the connections already being closed, so a flood is turned away rather than
        // taking the descriptors that files and fetches need.
        if (live_ >= limits.maxConnections + limits.maxConnections / 16 + 8) return false;
        if (live_ >= limits.maxConnections) {
            while (!waiting_.empty() && !oldest) {
                oldest = waiting_.front().lock();
                if (oldest) oldest->listed = false;
                waiting_.pop_front();
            }
        }
        ++live_;
    }
    if (oldest) oldest->evict();
    return true;
}

void Hub::waiting(const std::shared_ptr<Conn>& c) {
    std::lock_guard l(m_);
    if (c->listed) waiting_.erase(c->at);
    c->at = waiting_.insert(waiting_.end(), c);
    c->listed = true;
}

void Hub::working(Conn& c) {
    std::lock_guard l(m_);
    if (c.listed) waiting_.erase(c.at);
    c.listed = false;
}

void Hub::gone(Conn& c) {
    std::lock_guard l(m_);
    if (c.listed) waiting_.erase(c.at);
    c.listed = false;
    --live_;
}

void accept(tcp::acceptor& listener, Hub& hub, asio::steady_timer& retry, std::chrono::milliseconds backoff) {
    listener.async_accept(asio::make_strand(hub.io), [&, backoff](beast::error_code ec, tcp::socket s) {
        if (ec == asio::error::bad_descriptor || ec == asio::error::operation_aborted) return;
        if (ec) {
            // Out of descriptors or memory for a moment: wait and try again, as the page is still there.
            retry.expires_after(backoff);
            retry.async_wait([&, backoff](beast::error_code) {
                accept(listener, hub, retry, std::min(backoff * 2, std::chrono::milliseconds(1000)));
            });
            return;
        }
        if (hub.admit()) {
            try {
                std::make_shared<Conn>(std::move(s), hub)->start();
            } catch (...) {
                // No memory for it: the connection is closed and the client may retry.
            }
        }
        accept(listener, hub, retry, std::chrono::milliseconds(5));
    });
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

void serve(tcp::acceptor& listener, const Handler& handler, Limits limits) {
    auto& io = static_cast<asio::io_context&>(listener.get_executor().context());
    Hub hub(io, handler, std::move(limits));
    asio::steady_timer retry(io);
    accept(listener, hub, retry, std::chrono::milliseconds(5));
    auto run = [&io] {
        for (;;) {
            try {
                io.run();
                return;
            } catch (...) {
                // A failure inside one connection's step must not stop the others.
            }
        }
    };
    std::thread second(run);
    run();
    second.join();
}

}  // namespace server
