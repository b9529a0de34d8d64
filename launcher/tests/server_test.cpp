// The HTTP server over real sockets on a free port: keep-alive, size limits, malformed requests,
// HEAD and the empty 204; deadlines, the cap on connections and handlers that block.
#include "server.h"

#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <future>
#include <thread>

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace std::chrono_literals;

class Server : public ::testing::Test {
  protected:
    // One server for the whole suite, left running until the process ends, as in the launcher.
    static void SetUpTestSuite() {
        auto l = server::listen(io, 0);
        ASSERT_TRUE(l);
        listener.emplace(std::move(*l));
        port = listener->local_endpoint().port();
        std::thread([] { server::serve(*listener, handler); }).detach();
    }

    // Sends raw bytes on one connection and reads until the server closes it or `replies` have come.
    std::string exchange(const std::string& bytes, int replies = 1) {
        tcp::socket s(io);
        s.connect({asio::ip::make_address_v4("127.0.0.1"), port});
        asio::write(s, asio::buffer(bytes));
        std::string got;
        char buf[65536];
        boost::system::error_code ec;
        while (count(got, "HTTP/1.1 ") < replies || !complete(got)) {
            size_t n = s.read_some(asio::buffer(buf), ec);
            if (ec) break;
            got.append(buf, n);
        }
        return got;
    }
    static int count(const std::string& s, const std::string& what) {
        int n = 0;
        for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
        return n;
    }
    // The last reply's body has arrived (all replies here carry a Content-Length or none at all).
    static bool complete(const std::string& s) {
        size_t start = s.rfind("HTTP/1.1 ");
        size_t end = s.find("\r\n\r\n", start);
        if (end == std::string::npos) return false;
        size_t cl = s.find("Content-Length: ", start);
        if (cl == std::string::npos || cl > end) return true;
        return s.size() - (end + 4) >= std::stoul(s.substr(cl + 16));
    }

    static inline asio::io_context io;
    static inline std::optional<tcp::acceptor> listener;
    static inline unsigned short port = 0;
    static inline server::Handler handler = [](const server::Request& req, server::Reply& rep) {
        if (req.path == "/empty") return rep.msg.result(server::http::status::no_content);
        rep.setOwned("path=" + req.path + " query=" + req.rawQuery + " body=" + req.msg.body());
    };
};

TEST_F(Server, KeepsTheConnectionForSeveralRequests) {
    std::string got = exchange(
        "GET /a?x=1 HTTP/1.1\r\nHost: h\r\n\r\n"
        "POST /b HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\n\r\nxyz"
        "GET /c%20d HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n",
        3);
    EXPECT_EQ(count(got, "HTTP/1.1 200 OK"), 3) << got;
    EXPECT_NE(got.find("path=/a query=x=1 body="), std::string::npos);
    EXPECT_NE(got.find("path=/b query= body=xyz"), std::string::npos);
    EXPECT_NE(got.find("path=/c d query="), std::string::npos);
}

TEST_F(Server, OversizedOrMalformedRequestsGetAClear4xx) {
    struct Case {
        std::string request, statusLine, body;
    };
    const Case cases[] = {
        {"GET / HTTP/1.1\r\nHost: h\r\nX-Big: " + std::string(server::kHeaderLimit, 'a') + "\r\n\r\n",
         "HTTP/1.1 431 Request Header Fields Too Large", "request header fields too large\n"},
        {"POST / HTTP/1.1\r\nHost: h\r\nContent-Length: " + std::to_string(server::kBodyLimit + 1) +
             "\r\n\r\n" + std::string(1000, 'b'),
         "HTTP/1.1 413 Payload Too Large", "request body too large\n"},
        {"GET /x%zz HTTP/1.1\r\nHost: h\r\n\r\n", "HTTP/1.1 400 Bad Request", "bad request\n"},
        {"NOT HTTP AT ALL\r\n\r\n", "HTTP/1.1 400 Bad Request", "bad request\n"},
    };
    for (const auto& c : cases) {
        std::string got = exchange(c.request);
        EXPECT_EQ(got.substr(0, c.statusLine.size()), c.statusLine) << got.substr(0, 200);
        EXPECT_NE(got.find("Connection: close"), std::string::npos);
        EXPECT_EQ(got.substr(got.size() - c.body.size()), c.body);
    }
    // The server is still there after all of them.
    EXPECT_NE(exchange("GET /ok HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n").find("200 OK"),
              std::string::npos);
}

TEST_F(Server, HeadSendsTheLengthWithoutTheBodyAnd204HasNoLength) {
    std::string head = exchange("HEAD /abc HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
    EXPECT_NE(head.find("Content-Length: 22"), std::string::npos) << head;
    EXPECT_EQ(head.substr(head.size() - 4), "\r\n\r\n");

    std::string empty = exchange("GET /empty HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(empty.substr(0, 24), "HTTP/1.1 204 No Content\r");
    EXPECT_EQ(empty.find("Content-Length"), std::string::npos) << empty;
}

TEST_F(Server, ASecondListenerOnTheSamePortFails) {
    EXPECT_FALSE(server::listen(io, port));
}

// A server of its own with the given limits, left running like the one above.
unsigned short startServer(server::Limits limits, server::Handler handler) {
    static asio::io_context io;
    static std::vector<std::unique_ptr<tcp::acceptor>> listeners;
    listeners.push_back(std::make_unique<tcp::acceptor>(std::move(*server::listen(io, 0))));
    tcp::acceptor& l = *listeners.back();
    std::thread([&l, limits, h = std::move(handler)] { server::serve(l, h, limits); }).detach();
    return l.local_endpoint().port();
}

tcp::socket connectTo(asio::io_context& io, unsigned short port) {
    tcp::socket s(io);
    s.connect({asio::ip::make_address_v4("127.0.0.1"), port});
    return s;
}

// Reads until the server closes the connection; false when it is still open after the wait.
bool closedWithin(tcp::socket& s, std::chrono::milliseconds wait) {
    s.non_blocking(true);
    char buf[4096];
    for (auto end = std::chrono::steady_clock::now() + wait; std::chrono::steady_clock::now() < end;) {
        boost::system::error_code ec;
        s.read_some(asio::buffer(buf), ec);
        if (ec == asio::error::eof || ec == asio::error::connection_reset) return true;
        if (ec && ec != asio::error::would_block) return true;
        if (ec) std::this_thread::sleep_for(10ms);
    }
    return false;
}

std::string ask(asio::io_context& io, unsigned short port, const std::string& path) {
    tcp::socket s = connectTo(io, port);
    asio::write(s, asio::buffer("GET " + path + " HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n"));
    std::string got;
    char buf[4096];
    boost::system::error_code ec;
    for (std::size_t n; (n = s.read_some(asio::buffer(buf), ec)), !ec;) got.append(buf, n);
    return got;
}

server::Handler echo = [](const server::Request& req, server::Reply& rep) { rep.setOwned(req.path); };

TEST(ServerDeadlines, ConnectionsThatWaitOnTheirClientAreClosed) {
    server::Limits limits;
    limits.header = limits.idle = limits.write = 200ms;
    unsigned short port = startServer(limits, echo);
    asio::io_context io;
    // Nothing sent; half a request; a full request, then silence on the kept-alive connection.
    for (std::string sent : {"", "GET / HTTP/1.1\r\nHo", "GET /a HTTP/1.1\r\nHost: h\r\n\r\n"}) {
        tcp::socket s = connectTo(io, port);
        if (!sent.empty()) asio::write(s, asio::buffer(sent));
        EXPECT_TRUE(closedWithin(s, 5s)) << sent;
    }
    // A connection in use is not cut by them: two requests 150 ms apart, each under the deadline.
    tcp::socket s = connectTo(io, port);
    for (int i = 0; i < 2; ++i) {
        asio::write(s, asio::buffer(std::string("GET /b HTTP/1.1\r\nHost: h\r\n\r\n")));
        char buf[256];
        std::size_t n = s.read_some(asio::buffer(buf));
        EXPECT_NE(std::string(buf, n).find("200 OK"), std::string::npos);
        std::this_thread::sleep_for(150ms);
    }
}

TEST(ServerCap, PastTheCapTheLongestWaitingConnectionsMakeRoom) {
    server::Limits limits;
    limits.maxConnections = 32;
    unsigned short port = startServer(limits, echo);
    asio::io_context io;
    std::vector<tcp::socket> idle;
    for (int i = 0; i < 300; ++i) idle.push_back(connectTo(io, port));
    for (int i = 0; i < 5; ++i) EXPECT_NE(ask(io, port, "/hb").find("200 OK"), std::string::npos);
    EXPECT_TRUE(closedWithin(idle.front(), 5s));  // the oldest went first
}

TEST(ServerBlocking, HandlersThatBlockDoNotHoldUpTheOthers) {
    std::promise<void> open;
    std::shared_future<void> gate = open.get_future().share();
    server::Limits limits;
    unsigned short port = startServer(limits, [gate](const server::Request& req, server::Reply& rep) {
        if (req.path == "/slow" && !req.mayBlock) return rep.toPool();
        if (req.path == "/slow") gate.wait();
        rep.setOwned(req.path);
    });
    asio::io_context io;
    // More blocked requests than the pool has threads, then quick ones past them.
    std::vector<std::future<std::string>> slow;
    for (int i = 0; i < 40; ++i)
        slow.push_back(std::async(std::launch::async, [&io, port] { return ask(io, port, "/slow"); }));
    std::this_thread::sleep_for(200ms);
    for (int i = 0; i < 5; ++i) EXPECT_NE(ask(io, port, "/fast").find("\r\n\r\n/fast"), std::string::npos);
    open.set_value();
    for (auto& f : slow) EXPECT_NE(f.get().find("\r\n\r\n/slow"), std::string::npos);
}

}  // namespace
