// The page server: the one-time page rewrite, the request guard, the route table and the
// page and icon handlers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "server.h"

namespace pages {

inline constexpr unsigned short kPort = 47813;

// The page's injected heartbeat and farewell.
inline constexpr std::string_view kHeartbeatScript =
    "<script>setInterval(function(){fetch('/hb').catch(function(){})},4000);"
    "addEventListener('pagehide',function(){try{navigator.sendBeacon('/bye')}catch(e){}});</script>";
inline constexpr std::string_view kIconLinks =
    "<link rel=\"icon\" type=\"image/png\" sizes=\"256x256\" href=\"/icon.png\">"
    "<link rel=\"apple-touch-icon\" href=\"/icon.png\">";

// Every occurrence of from, left to right, without overlap.
std::string replaceAll(std::string_view s, std::string_view from, std::string_view to);

// CDN references become relay paths, icon links go after the first <head>, the heartbeat
// script before the last </body>.
std::string prepare(std::string_view page);

// Whether the request may be served: Host exactly one of the loopback names with the port, and
// Origin absent, empty or the page's own.
bool admitted(std::string_view host, std::string_view origin, unsigned short port);
// Refuses with 403 what is not admitted, and a request with more than one Host or Origin header.
server::Handler guard(server::Handler inner, unsigned short port);

// Route table with the standard router's rules: a pattern ending in "/" matches the paths under
// it, any other pattern only itself; exact over prefix, longer prefix over shorter.
struct Route {
    std::string pattern;
    server::Handler handler;
};
struct Choice {
    const Route* route = nullptr;  // nullptr: redirect to location (301)
    std::string location;
};
// The clean form of a path: no "." or ".." segments, no repeated slashes, trailing slash kept.
std::string cleanPath(std::string_view path);
Choice choose(const std::vector<Route>& table, std::string_view path, std::string_view rawQuery);
server::Handler router(std::vector<Route> table);

void index(std::string_view prepared, const server::Request& req, server::Reply& rep);
void icon(std::string_view png, server::Reply& rep);

}  // namespace pages
