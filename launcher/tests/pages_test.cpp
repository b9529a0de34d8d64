// The page rewrite, the request guard and the router's choices.
#include "pages.h"

#include <gtest/gtest.h>

namespace {

using server::http::field;
using server::http::status;

// Builds an HTTP/1.1 GET and passes it through parseTarget, so tests see the same split path and
// query as the server. An empty host or origin leaves that header out altogether. The parse result
// is dereferenced unchecked, so the target must be one that parseTarget accepts.
server::Request request(std::string target, std::string host = "127.0.0.1:47813", std::string origin = "") {
    server::http::request<server::http::string_body> msg{server::http::verb::get, target, 11};
    if (!host.empty()) msg.set(field::host, host);
    if (!origin.empty()) msg.set(field::origin, origin);
    return *server::parseTarget(std::move(msg));
}

std::string links() {
    return std::string(pages::kIconLinks);
}
std::string beat() {
    return std::string(pages::kHeartbeatScript);
}

// The expected pages are put together from the same constants that prepare inserts, so these cases
// check where the text goes and how often, not what it says.
TEST(PagePreparation, RewritesReferencesAddsIconLinksAndHeartbeat) {
    struct Case {
        std::string page, want;
    };
    const Case cases[] = {
        {"<html><head><title>k</title></head><body>x</body></html>",
         "<html><head>" + links() + "<title>k</title></head><body>x" + beat() + "</body></html>"},
        // Only the first <head> gets the links; the script goes before the last </body>.
        {"<head><head></body></body>", "<head>" + links() + "<head></body>" + beat() + "</body>"},
        // No <head>: no links. No </body>: script and closing tag appended.
        {"<p>plain", "<p>plain" + beat() + "</body>"},
        // Every relay host, in markup and inside script strings alike; other hosts stay.
        {"<script "
         "src=\"https://cdnjs.cloudflare.com/a.js\"></script><script>s='https://cdn.jsdelivr.net/b.js';"
         "t='https://example.com/c';</script><link href=\"https://fonts.googleapis.com/css2?f=1\">"
         "<link rel=preconnect href=\"https://fonts.gstatic.com\">",
         "<script src=\"/cdn/cdnjs.cloudflare.com/a.js\"></script><script>s='/cdn/cdn.jsdelivr.net/b.js';"
         "t='https://example.com/c';</script><link href=\"/cdn/fonts.googleapis.com/css2?f=1\">"
         "<link rel=preconnect href=\"/cdn/fonts.gstatic.com\">" +
             beat() + "</body>"},
        // Exact, case-sensitive matches only.
        {"<HEAD>http://cdnjs.cloudflare.com HTTPS://fonts.gstatic.com",
         "<HEAD>http://cdnjs.cloudflare.com HTTPS://fonts.gstatic.com" + beat() + "</body>"},
    };
    for (const auto& c : cases) EXPECT_EQ(pages::prepare(c.page), c.want) << c.page;
    // The cases above would still pass if a constant changed, since both sides would change
    // together. These sizes catch a change in length: the links must be 113 characters (119 - 6)
    // and the script 165.
    EXPECT_EQ(links().size() + 6, 119u);
    EXPECT_EQ(beat().size(), 165u);
}

// The scan goes on after each match and never looks at inserted text again. "aaaa" holds "aa" at
// three positions, but only those at 0 and 2 are replaced, giving "bb". In the second case the
// replacement contains the search text, so rescanning it would find a new match every time.
TEST(PagePreparation, ReplaceAllDoesNotOverlap) {
    EXPECT_EQ(pages::replaceAll("aaaa", "aa", "b"), "bb");
    EXPECT_EQ(pages::replaceAll("xax", "a", "aa"), "xaax");
    EXPECT_EQ(pages::replaceAll("", "a", "b"), "");
}

// Both values are compared as exact text: a missing port, other letter case, a trailing slash or
// https is enough to refuse. An empty origin passes, as when the header is absent, but an empty
// host does not. Host and origin may use different loopback names, as in the fifth case.
TEST(RequestGuard, AdmitsOnlyLoopbackHostsAndOwnOrigin) {
    struct Case {
        const char *host, *origin;
        bool admitted;
    };
    const Case cases[] = {
        {"127.0.0.1:47813", "", true},
        {"localhost:47813", "", true},
        {"127.0.0.1:47813", "http://127.0.0.1:47813", true},
        {"127.0.0.1:47813", "http://localhost:47813", true},
        {"localhost:47813", "http://127.0.0.1:47813", true},
        {"127.0.0.1", "", false},
        {"LOCALHOST:47813", "", false},
        {"[::1]:47813", "", false},
        {"127.0.0.1:47814", "", false},
        {"", "", false},
        {"evil.example:47813", "", false},
        {"127.0.0.1:47813", "http://127.0.0.1:47813/", false},
        {"127.0.0.1:47813", "null", false},
        {"127.0.0.1:47813", "https://127.0.0.1:47813", false},
        {"127.0.0.1:47813", "http://evil.example", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pages::admitted(c.host, c.origin, 47813), c.admitted) << c.host << " / " << c.origin;
}

// The counter shows whether the wrapped handler ran: a refusal must be answered by the guard
// alone, before any route can act.
TEST(RequestGuard, RefusalCarriesNoSecurityHeadersAndSkipsTheRoutes) {
    int inner = 0;
    auto h = pages::guard([&](const server::Request&, server::Reply&) { ++inner; }, 47813);

    server::Reply refused;
    h(request("/", "evil:47813"), refused);
    EXPECT_EQ(refused.msg.result(), status::forbidden);
    EXPECT_EQ(refused.body(), "forbidden\n");
    EXPECT_EQ(refused.msg[field::content_type], "text/plain; charset=utf-8");
    // Looking up a header that is not set gives an empty string, so this checks that it is absent.
    EXPECT_EQ(refused.msg["X-Frame-Options"], "");
    EXPECT_EQ(inner, 0);

    server::Reply passed;
    h(request("/", "localhost:47813", "http://localhost:47813"), passed);
    EXPECT_EQ(inner, 1);
    // The inner handler sets no headers, so these four come from the guard itself and apply to
    // whatever route it wraps.
    EXPECT_EQ(passed.msg["X-Content-Type-Options"], "nosniff");
    EXPECT_EQ(passed.msg["X-Frame-Options"], "DENY");
    EXPECT_EQ(passed.msg["Referrer-Policy"], "no-referrer");
    EXPECT_EQ(passed.msg["Content-Security-Policy"], "frame-ancestors 'none'");
}

// Looking up a header by name gives only its first value, so a check of the values alone would
// miss a second one. In the last case the first Origin is empty, which admitted accepts as if
// there were none, so the guard has to notice the repetition itself.
TEST(RequestGuard, RefusesARepeatedHostOrOrigin) {
    // Each header list is sent as it stands, every value an allowed one.
    struct Case {
        std::vector<std::pair<field, const char*>> headers;
        bool passes;
    };
    const Case cases[] = {
        {{{field::host, "127.0.0.1:47813"}}, true},
        {{{field::host, "127.0.0.1:47813"}, {field::host, "127.0.0.1:47813"}}, false},
        {{{field::host, "localhost:47813"}, {field::host, "127.0.0.1:47813"}}, false},
        {{{field::host, "127.0.0.1:47813"}, {field::origin, "http://127.0.0.1:47813"}}, true},
        {{{field::host, "127.0.0.1:47813"},
          {field::origin, "http://127.0.0.1:47813"},
          {field::origin, "http://127.0.0.1:47813"}},
         false},
        {{{field::host, "127.0.0.1:47813"}, {field::origin, ""}, {field::origin, "http://evil.example"}},
         false},
    };
    for (const auto& c : cases) {
        server::http::request<server::http::string_body> msg{server::http::verb::get, "/", 11};
        // insert keeps earlier fields of the same name, whereas set, used in request(), would
        // replace them and leave nothing repeated to test.
        for (auto [name, value] : c.headers) msg.insert(name, value);
        int inner = 0;
        server::Reply rep;
        pages::guard([&](const server::Request&, server::Reply&) { ++inner; }, 47813)(
            *server::parseTarget(std::move(msg)), rep);
        EXPECT_EQ(inner, c.passes ? 1 : 0) << c.headers.size();
        // The inner handler leaves the reply untouched, so 200 here is simply the state a new
        // Reply starts in.
        EXPECT_EQ(rep.msg.result(), c.passes ? status::ok : status::forbidden);
    }
}

// Empty and "." segments vanish, ".." removes the segment before it and stops at the root. A final
// slash in the input survives, so "/a/b/../" gives "/a/", while "/a/b/.." and "/a/." end without
// one.
TEST(Routing, CleanPath) {
    const std::pair<const char*, const char*> cases[] = {
        {"/", "/"},         {"", "/"},         {"/a/b", "/a/b"},    {"/a//b", "/a/b"},     {"//", "/"},
        {"/a/./b", "/a/b"}, {"/a/../b", "/b"}, {"/../x", "/x"},     {"/..", "/"},          {"/a/b/", "/a/b/"},
        {"/a/b/..", "/a"},  {"/a/.", "/a"},    {"/a/b/../", "/a/"}, {"/cdn//x", "/cdn/x"}, {"/hb/", "/hb/"},
    };
    for (auto [in, want] : cases) EXPECT_EQ(pages::cleanPath(in), want) << in;
}

TEST(Routing, ExactOverPrefixAndRedirectsToCleanForm) {
    auto none = [](const server::Request&, server::Reply&) {};
    // A pattern ending in a slash matches everything below it; the others match only the whole
    // path. So "/" takes whatever no other route claims, including "/hb/" and "/hbx".
    const std::vector<pages::Route> table = {
        {"/hb", none}, {"/cdn/", none}, {"/icon.png", none}, {"/bye", none}, {"/", none}};
    // Either route or redirect is set, never both; a null route means that a redirect is expected.
    struct Case {
        const char *path, *query, *route, *redirect;
    };
    // "/cdn" is already clean but redirects because only "/cdn/" is in the table; without that
    // rule it would fall to "/". The query is added after a "?" only when there is one. Paths
    // arrive decoded, so the location must be encoded again: "/a b/../c d" is cleaned to "/c d"
    // and sent as "/c%20d".
    const Case cases[] = {
        {"/", "", "/", nullptr},
        {"/", "x=1", "/", nullptr},
        {"/hb", "", "/hb", nullptr},
        {"/hb/", "", "/", nullptr},
        {"/hbx", "", "/", nullptr},
        {"/bye", "", "/bye", nullptr},
        {"/icon.png", "", "/icon.png", nullptr},
        {"/favicon.ico", "", "/", nullptr},
        {"/cdn/", "", "/cdn/", nullptr},
        {"/cdn/cdn.jsdelivr.net/npm/a.js", "v=2", "/cdn/", nullptr},
        {"/cdnx", "", "/", nullptr},
        {"/cdn", "", nullptr, "/cdn/"},
        {"/cdn", "a=b", nullptr, "/cdn/?a=b"},
        {"//cdn", "", nullptr, "/cdn/"},
        {"/a//b", "", nullptr, "/a/b"},
        {"/./icon.png", "", nullptr, "/icon.png"},
        {"/cdn/../hb", "q=1", nullptr, "/hb?q=1"},
        {"/cdn/x/./y.js", "", nullptr, "/cdn/x/y.js"},
        {"/a b/../c d", "", nullptr, "/c%20d"},
    };
    for (const auto& c : cases) {
        pages::Choice got = pages::choose(table, c.path, c.query);
        if (c.route) {
            // ASSERT rather than EXPECT, because the next line dereferences the pointer and the
            // test must stop here if it is null.
            ASSERT_NE(got.route, nullptr) << c.path;
            EXPECT_EQ(got.route->pattern, c.route) << c.path;
        } else {
            EXPECT_EQ(got.route, nullptr) << c.path;
            EXPECT_EQ(got.location, c.redirect) << c.path;
        }
    }
}

// The query must reach the location byte for byte: "%41" stays as it is and does not become "A".
TEST(Routing, RouterAnswersRedirectsWith301AndLocation) {
    int hits = 0;
    auto h = pages::router({{"/cdn/", [&](const server::Request&, server::Reply&) { ++hits; }}});
    server::Reply rep;
    h(request("/cdn?x=%41"), rep);
    EXPECT_EQ(rep.msg.result(), status::moved_permanently);
    EXPECT_EQ(rep.msg[field::location], "/cdn/?x=%41");
    EXPECT_EQ(hits, 0);

    // This table has no "/" to catch the rest, so an unmatched path ends in a 404.
    server::Reply nothing;
    h(request("/nowhere"), nothing);
    EXPECT_EQ(nothing.msg.result(), status::not_found);
}

// The router hands "/" every unclaimed path, such as "/favicon.ico", so index has to turn away all
// but the root itself. It sends the page unchanged, with no script added here, so the caller must
// have run prepare beforehand.
TEST(Index, ServesThePreparedPageOnlyAtRoot) {
    const std::string page = "<p>the page</p>";
    for (const char* target : {"/", "/?x=1"}) {
        server::Reply rep;
        pages::index(page, request(target), rep);
        EXPECT_EQ(rep.msg.result(), status::ok) << target;
        EXPECT_EQ(rep.body(), page);
        EXPECT_EQ(rep.msg[field::content_type], "text/html; charset=utf-8");
        // With no-store the browser keeps no copy, so each load asks the launcher again.
        EXPECT_EQ(rep.msg[field::cache_control], "no-store");
    }
    server::Reply missing;
    pages::index(page, request("/favicon.ico"), missing);
    EXPECT_EQ(missing.msg.result(), status::not_found);
    EXPECT_EQ(missing.body(), "404 page not found\n");
    EXPECT_EQ(missing.msg[field::content_type], "text/plain; charset=utf-8");
    EXPECT_EQ(missing.msg["X-Content-Type-Options"], "nosniff");
}

// Only the path is decoded; the query stays raw, so the redirects can repeat it exactly.
TEST(Requests, TargetIsSplitAndDecoded) {
    auto r = request("/cdn/a%20b/c.js?x=%20y&z");
    EXPECT_EQ(r.path, "/cdn/a b/c.js");
    EXPECT_EQ(r.rawQuery, "x=%20y&z");
    // Two broken escapes, then two targets that do not start with a slash. They are built by hand
    // because request() would dereference the empty result.
    for (const char* bad : {"/bad%zz", "/bad%4", "*", "http://127.0.0.1:47813/"}) {
        server::http::request<server::http::string_body> msg{server::http::verb::get, bad, 11};
        EXPECT_FALSE(server::parseTarget(std::move(msg))) << bad;
    }
}

}  // namespace
