// Browser search order, the window's command line, and waiting for the window.
#include "browser.h"

#include <chrono>

#include "platform/platform.h"

namespace browser {

namespace {

// Paths travel as UTF-8 text. Read through char8_t they convert as UTF-8 on Windows too, where a
// plain char string would be taken byte by byte and mangle a folder such as C:\Users\Zoë.
std::filesystem::path utf8Path(const std::string& s) {
    return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(s.data()), s.size()));
}

std::string utf8Text(const std::filesystem::path& p) {
    std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
}

}  // namespace

std::vector<std::string> windowsCandidates(const Env& env) {
    static constexpr std::array<std::string_view, 3> browsers = {
        "Microsoft\\Edge\\Application\\msedge.exe",
        "Google\\Chrome\\Application\\chrome.exe",
        "BraveSoftware\\Brave-Browser\\Application\\brave.exe",
    };
    static constexpr std::array<const char*, 3> bases = {"ProgramFiles(x86)", "ProgramFiles", "LocalAppData"};
    std::vector<std::string> out;
    for (auto rel : browsers) {
        for (const char* var : bases) {
            std::string base = env(var).value_or("");
            if (base.empty()) continue;
            if (base.back() != '\\' && base.back() != '/') base += '\\';
            out.push_back(base.append(rel));
        }
    }
    return out;
}

std::vector<std::string> linuxCandidates(const Env& env, const Lookup& onPath) {
    static constexpr std::array<std::string_view, 5> names = {"microsoft-edge", "google-chrome", "chromium",
                                                              "chromium-browser", "brave-browser"};
    std::vector<std::string> out;
    if (auto b = env("BROWSER"); b && !b->empty()) {
        if (b->find('/') != std::string::npos)
            out.push_back(*b);
        else if (auto found = onPath(*b))
            out.push_back(*found);
    }
    for (auto n : names)
        if (auto found = onPath(n)) out.push_back(*found);
    return out;
}

std::string firstExisting(const std::vector<std::string>& candidates, const Exists& exists) {
    for (const auto& c : candidates)
        if (exists(c)) return c;
    return "";
}

std::string findBrowser() {
    Env env = [](const char* n) { return platform::env(n); };
#ifdef _WIN32
    auto candidates = windowsCandidates(env);
#else
    auto candidates = linuxCandidates(env, [](std::string_view n) -> std::optional<std::string> {
        if (auto p = platform::findOnPath(n)) return p->string();
        return std::nullopt;
    });
#endif
    return firstExisting(candidates, [](const std::string& p) { return platform::exists(utf8Path(p)); });
}

std::vector<std::string> switches(const std::string& url, const std::filesystem::path& profile) {
    return {
        "--app=" + url,
        "--user-data-dir=" + utf8Text(profile),
        "--no-first-run",
        "--no-default-browser-check",
        "--start-fullscreen",
        "--kiosk",
        "--autoplay-policy=no-user-gesture-required",
        "--disable-features=Translate,CalculateNativeWinOcclusion",
        "--disable-pinch",
        "--ignore-gpu-blocklist",
        "--enable-gpu-rasterization",
        "--enable-zero-copy",
        "--disable-renderer-backgrounding",
        "--disable-background-timer-throttling",
        "--disable-backgrounding-occluded-windows",
        "--overscroll-history-navigation=0",
    };
}

void launch(const std::string& url, bool first, const std::filesystem::path& dataDir) {
    std::string exe = findBrowser();
    if (exe.empty()) return fallbackOpen(url);
    auto proc = platform::start(utf8Path(exe), switches(url, dataDir / "profile"));
    if (!proc) return fallbackOpen(url);
    if (!first) return;
    auto t0 = std::chrono::steady_clock::now();
    proc->wait();
    // A window that lived a while and closed means the player is done; a quick exit means the
    // browser handed the URL to a window it already had, which the heartbeats now keep.
    if (std::chrono::steady_clock::now() - t0 > std::chrono::seconds(8)) platform::exitNow();
}

void fallbackOpen(const std::string& url) {
    platform::openURL(url);
}

}  // namespace browser
