// The HTTP server over real sockets on a free port: keep-alive, size limits, malformed requests,
// HEAD and the empty 204.
#include "server.h"

#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <thread>

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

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

}  // namespace
