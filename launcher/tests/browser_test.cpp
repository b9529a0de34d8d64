// Browser search order on both systems and the window's command line.
#include "browser.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

browser::Env envOf(std::map<std::string, std::string> vars) {
    return [vars](const char* n) -> std::optional<std::string> {
        auto it = vars.find(n);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

TEST(BrowserSearch, WindowsNineCandidatesBrowserFirstThenBase) {
    auto all = browser::windowsCandidates(envOf({{"ProgramFiles(x86)", "C:\\Program Files (x86)"},
                                                 {"ProgramFiles", "C:\\Program Files"},
                                                 {"LocalAppData", "C:\\Users\\a\\AppData\\Local"}}));
    const std::vector<std::string> want = {
        "C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe",
        "C:\\Program Files\\Microsoft\\Edge\\Application\\msedge.exe",
        "C:\\Users\\a\\AppData\\Local\\Microsoft\\Edge\\Application\\msedge.exe",
        "C:\\Program Files (x86)\\Google\\Chrome\\Application\\chrome.exe",
        "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe",
        "C:\\Users\\a\\AppData\\Local\\Google\\Chrome\\Application\\chrome.exe",
        "C:\\Program Files (x86)\\BraveSoftware\\Brave-Browser\\Application\\brave.exe",
        "C:\\Program Files\\BraveSoftware\\Brave-Browser\\Application\\brave.exe",
        "C:\\Users\\a\\AppData\\Local\\BraveSoftware\\Brave-Browser\\Application\\brave.exe",
    };
    EXPECT_EQ(all, want);
}

TEST(BrowserSearch, WindowsUnsetOrEmptyBasesAreSkipped) {
    auto six = browser::windowsCandidates(
        envOf({{"ProgramFiles(x86)", "C:\\PF86"}, {"ProgramFiles", "C:\\PF"}, {"LocalAppData", ""}}));
    EXPECT_EQ(six.size(), 6u);
    for (const auto& c : six) EXPECT_EQ(c.find("AppData"), std::string::npos);
    EXPECT_TRUE(browser::windowsCandidates(envOf({})).empty());
}

TEST(BrowserSearch, BrowserOrderComesBeforeBaseOrder) {
    auto candidates =
        browser::windowsCandidates(envOf({{"ProgramFiles(x86)", "C:\\PF86"}, {"ProgramFiles", "C:\\PF"}}));
    std::set<std::string> present = {"C:\\PF86\\Google\\Chrome\\Application\\chrome.exe",
                                     "C:\\PF\\Microsoft\\Edge\\Application\\msedge.exe"};
    auto exists = [&](const std::string& p) { return present.count(p) > 0; };
    EXPECT_EQ(browser::firstExisting(candidates, exists), "C:\\PF\\Microsoft\\Edge\\Application\\msedge.exe");
    EXPECT_EQ(browser::firstExisting(candidates, [](const std::string&) { return false; }), "");
}

TEST(BrowserSearch, LinuxTakesBrowserVariableThenKnownNamesOnPath) {
    std::map<std::string, std::string> onPath = {{"chromium", "/usr/bin/chromium"},
                                                 {"google-chrome", "/opt/bin/google-chrome"},
                                                 {"firefox", "/usr/bin/firefox"}};
    browser::Lookup lookup = [&](std::string_view n) -> std::optional<std::string> {
        auto it = onPath.find(std::string(n));
        if (it == onPath.end()) return std::nullopt;
        return it->second;
    };
    struct Case {
        std::map<std::string, std::string> env;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {{}, {"/opt/bin/google-chrome", "/usr/bin/chromium"}},
        {{{"BROWSER", ""}}, {"/opt/bin/google-chrome", "/usr/bin/chromium"}},
        {{{"BROWSER", "/home/a/my browser"}},
         {"/home/a/my browser", "/opt/bin/google-chrome", "/usr/bin/chromium"}},
        {{{"BROWSER", "firefox"}}, {"/usr/bin/firefox", "/opt/bin/google-chrome", "/usr/bin/chromium"}},
        {{{"BROWSER", "nowhere"}}, {"/opt/bin/google-chrome", "/usr/bin/chromium"}},
    };
    for (const auto& c : cases) EXPECT_EQ(browser::linuxCandidates(envOf(c.env), lookup), c.want);
}

TEST(BrowserWindow, SixteenSwitchesInOrder) {
    auto args = browser::switches("http://127.0.0.1:47813/", "/data/Karrowen/profile");
    const std::vector<std::string> want = {
        "--app=http://127.0.0.1:47813/",
        "--user-data-dir=/data/Karrowen/profile",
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
    EXPECT_EQ(args, want);
}

}  // namespace
