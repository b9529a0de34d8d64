// Page server: rewrite once, guard every request, route by path.
#include "pages.h"

#include <array>
#include <cctype>

#include "cdn.h"

namespace pages {

namespace http = server::http;

std::string replaceAll(std::string_view s, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(s.size());
    size_t at = 0;
    for (size_t hit; (hit = s.find(from, at)) != std::string_view::npos; at = hit + from.size()) {
        out.append(s.substr(at, hit - at));
        out.append(to);
    }
    out.append(s.substr(at));
    return out;
}

std::string prepare(std::string_view page) {
    std::string out(page);
    for (std::string_view host : cdn::kHosts)
        out = replaceAll(out, std::string("https://").append(host), std::string("/cdn/").append(host));
    if (size_t head = out.find("<head>"); head != std::string::npos) out.insert(head + 6, kIconLinks);
    if (size_t body = out.rfind("</body>"); body != std::string::npos)
        out.insert(body, kHeartbeatScript);
    else
        out.append(kHeartbeatScript).append("</body>");
    return out;
}

bool admitted(std::string_view host, std::string_view origin, unsigned short port) {
    std::string p = std::to_string(port);
    if (host != "127.0.0.1:" + p && host != "localhost:" + p) return false;
    return origin.empty() || origin == "http://127.0.0.1:" + p || origin == "http://localhost:" + p;
}

server::Handler guard(server::Handler inner, unsigned short port) {
    return [inner = std::move(inner), port](const server::Request& req, server::Reply& rep) {
        auto host = req.msg[http::field::host];
        auto origin = req.msg[http::field::origin];
        // Two Hosts or two Origins: a proxy or a check elsewhere may read the other one.
        bool single = req.msg.count(http::field::host) == 1 && req.msg.count(http::field::origin) <= 1;
        if (!single || !admitted({host.data(), host.size()}, {origin.data(), origin.size()}, port))
            return server::errorReply(rep, http::status::forbidden, "forbidden");
        rep.msg.set("X-Content-Type-Options", "nosniff");
        rep.msg.set("X-Frame-Options", "DENY");
        rep.msg.set("Referrer-Policy", "no-referrer");
        rep.msg.set("Content-Security-Policy", "frame-ancestors 'none'");
        inner(req, rep);
    };
}

std::string cleanPath(std::string_view p) {
    if (p.empty()) return "/";
    // Segment by segment: drop empty and "." segments, ".." removes the one before (never the root).
    std::vector<std::string_view> segs;
    size_t i = 0;
    while (i < p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string_view::npos) j = p.size();
        std::string_view seg = p.substr(i, j - i);
        if (seg == "..") {
            if (!segs.empty()) segs.pop_back();
        } else if (!seg.empty() && seg != ".") {
            segs.push_back(seg);
        }
        i = j + 1;
    }
    std::string out;
    for (auto s : segs) out.append("/").append(s);
    if (out.empty()) return "/";
    if (p.back() == '/') out += '/';  // a trailing slash names a folder: keep it
    return out;
}

namespace {

// The standard router escapes a redirect's path; these bytes pass as they are.
std::string escapePath(std::string_view p) {
    static constexpr std::string_view keep = "-_.~$&+,/:;=@";
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : p) {
        if (std::isalnum(c) || keep.find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string htmlEscape(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&#34;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string withQuery(std::string_view path, std::string_view rawQuery) {
    std::string out = escapePath(path);
    if (!rawQuery.empty()) out.append("?").append(rawQuery);
    return out;
}

const Route* match(const std::vector<Route>& table, std::string_view path) {
    const Route* best = nullptr;
    for (const Route& r : table) {
        if (r.pattern == path) return &r;
        bool prefix = !r.pattern.empty() && r.pattern.back() == '/' && path.starts_with(r.pattern);
        if (prefix && (!best || r.pattern.size() > best->pattern.size())) best = &r;
    }
    return best;
}

bool registered(const std::vector<Route>& table, std::string_view pattern) {
    for (const Route& r : table)
        if (r.pattern == pattern) return true;
    return false;
}

}  // namespace

Choice choose(const std::vector<Route>& table, std::string_view path, std::string_view rawQuery) {
    std::string clean = cleanPath(path);
    // "/cdn" when only "/cdn/" is registered: send the client to the folder.
    if (!registered(table, clean) && registered(table, clean + "/"))
        return {nullptr, withQuery(clean + "/", rawQuery)};
    if (clean != path) return {nullptr, withQuery(clean, rawQuery)};
    return {match(table, path), {}};
}

server::Handler router(std::vector<Route> table) {
    return [table = std::move(table)](const server::Request& req, server::Reply& rep) {
        Choice c = choose(table, req.path, req.rawQuery);
        if (c.route) return c.route->handler(req, rep);
        if (!c.location.empty()) {
            rep.msg.result(http::status::moved_permanently);
            rep.msg.set(http::field::location, c.location);
            auto m = req.msg.method();
            if (m == http::verb::get || m == http::verb::head) {
                rep.msg.set(http::field::content_type, "text/html; charset=utf-8");
                rep.setOwned("<a href=\"" + htmlEscape(c.location) + "\">Moved Permanently</a>.\n\n");
            }
            return;
        }
        server::errorReply(rep, http::status::not_found, "404 page not found");
    };
}

void index(std::string_view prepared, const server::Request& req, server::Reply& rep) {
    if (req.path != "/") return server::errorReply(rep, http::status::not_found, "404 page not found");
    rep.msg.set(http::field::content_type, "text/html; charset=utf-8");
    rep.msg.set(http::field::cache_control, "no-store");
    rep.setStatic(prepared);
}

void icon(std::string_view png, server::Reply& rep) {
    rep.msg.set(http::field::content_type, "image/png");
    rep.setStatic(png);
}

}  // namespace pages
