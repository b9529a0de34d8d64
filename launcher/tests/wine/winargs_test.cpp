// Windows argument quoting, checked on any host: exact texts for the tricky shapes, and a round trip
// through the child's splitting rules (backslashes escape only before a quote).
#include "platform/winargs.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* arg;
    const char* quoted;
};

const Case kCases[] = {
    {"--kiosk", "--kiosk"},
    {"", "\"\""},
    {"a b", "\"a b\""},
    {"tab\there", "\"tab\there\""},
    {"say \"hi\"", "\"say \\\"hi\\\"\""},
    {"C:\\Program Files\\",
     "\"C:\\Program Files\\\\\""},  // trailing backslash doubled before the closing quote
    {"C:\\dir\\", "C:\\dir\\"},     // no blank: left alone, backslash and all
    {"a\\\"b", "\"a\\\\\\\"b\""},   // backslash before a quote: both escaped
    {"x\\\\ y", "\"x\\\\ y\""},     // backslashes not before a quote stay single
    {"\"", "\"\\\"\""},
    {"--user-data-dir=C:\\Users\\Zoë Ann\\AppData\\Local\\Karrowen\\profile",
     "\"--user-data-dir=C:\\Users\\Zoë Ann\\AppData\\Local\\Karrowen\\profile\""},
};

// The splitting rules a Windows child applies to its command line (arguments after the program name).
std::vector<std::string> split(std::string_view s) {
    std::vector<std::string> out;
    size_t i = 0;
    while (true) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        if (i == s.size()) return out;
        std::string a;
        bool quoted = false;
        while (i < s.size() && (quoted || (s[i] != ' ' && s[i] != '\t'))) {
            size_t n = 0;
            while (i < s.size() && s[i] == '\\') ++n, ++i;
            if (i < s.size() && s[i] == '"') {
                a.append(n / 2, '\\');
                if (n % 2) {
                    a += '"';
                } else if (quoted && i + 1 < s.size() && s[i + 1] == '"') {
                    a += '"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                a.append(n, '\\');
                if (i < s.size() && n == 0) a += s[i++];
            }
        }
        out.push_back(a);
    }
}

TEST(WindowsQuoting, QuotesOnlyWhatMustBeQuoted) {
    for (const auto& c : kCases) EXPECT_EQ(platform::quoteArg(c.arg), c.quoted) << "argument: " << c.arg;
}

TEST(WindowsQuoting, ChildSplitsCommandLineBackIntoTheSameArguments) {
    std::vector<std::string> args;
    for (const auto& c : kCases) args.push_back(c.arg);
    args.push_back("\\\\server\\share\\");
    args.push_back("end\\\\\"");
    std::string line =
        platform::commandLine("C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe", args);
    const std::string exe = "\"C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe\" ";
    ASSERT_EQ(line.substr(0, exe.size()), exe);
    EXPECT_EQ(split(std::string_view(line).substr(exe.size())), args);
}

}  // namespace
