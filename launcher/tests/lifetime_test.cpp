// When the launcher ends: the watchdog's two rules and the farewell timer, on a stepped clock.
#include "lifetime.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace std::chrono;

// A clock that only moves when slept on; `at` runs a step (a heartbeat, say) at a given second.
struct FakeClock {
    steady_clock::time_point t0{};
    seconds now{0};
    std::int64_t unixBase = 1'700'000'000;
    std::optional<seconds> endedAt;
    std::map<seconds, std::function<void()>> at;

    lifetime::Clock clock() {
        return {[this] { return t0 + now; }, [this] { return unixBase + now.count(); },
                [this](seconds s) {
                    for (auto target = now + s; now < target;) {
                        now += seconds(1);
                        if (auto it = at.find(now); it != at.end()) it->second();
                    }
                },
                [this] { endedAt = now; }};
    }
};

TEST(Watchdog, QuietRule) {
    struct Case {
        std::int64_t beats;
        seconds sinceStart;
        std::int64_t now, last;
        bool quiet;
    };
    const Case cases[] = {
        {0, seconds(120), 0, 0, false},       {0, seconds(121), 0, 0, true},
        {1, seconds(500), 1090, 1000, false}, {1, seconds(500), 1091, 1000, true},
        {3, seconds(0), 1000, 1000, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lifetime::quiet(c.beats, c.sinceStart, c.now, c.last), c.quiet)
            << c.beats << " " << c.sinceStart.count() << " " << c.now - c.last;
    EXPECT_TRUE(lifetime::quiet(0, seconds(120) + nanoseconds(1), 0, 0));
}

TEST(Watchdog, NoHeartbeatEndsAtTheFirstTickAfter120Seconds) {
    FakeClock fc;
    lifetime::Beats b;
    lifetime::watchdog(b, fc.clock(), fc.t0);
    EXPECT_EQ(fc.endedAt, seconds(125));
}

TEST(Watchdog, SilenceEndsAtTheFirstTickMoreThan90SecondsAfterTheLastBeat) {
    struct Case {
        seconds beatAt, endAt;
    };
    // Ticks fall on multiples of 5 s; a beat at T keeps a tick at T+90 and ends the first one after.
    const Case cases[] = {{seconds(10), seconds(105)},
                          {seconds(12), seconds(105)},
                          {seconds(100), seconds(195)},
                          {seconds(119), seconds(210)}};
    for (const auto& c : cases) {
        FakeClock fc;
        lifetime::Beats b;
        auto clk = fc.clock();
        fc.at[c.beatAt] = [&] { lifetime::heartbeat(b, clk); };
        lifetime::watchdog(b, clk, fc.t0);
        EXPECT_EQ(fc.endedAt, c.endAt) << c.beatAt.count();
        EXPECT_EQ(b.beats.load(), 1);
        EXPECT_EQ(b.lastBeat.load(), fc.unixBase + c.beatAt.count());
    }
}

TEST(Watchdog, FirstBeatSwitchesToTheSilenceRuleForGood) {
    FakeClock fc;
    lifetime::Beats b;
    auto clk = fc.clock();
    for (int s = 4; s <= 400; s += 4) fc.at[seconds(s)] = [&] { lifetime::heartbeat(b, clk); };
    // Beats every 4 s until 400 s: long past the start limit, still alive until the silence rule fires.
    lifetime::watchdog(b, clk, fc.t0);
    EXPECT_EQ(fc.endedAt, seconds(495));
}

TEST(Farewell, EndsUnlessAHeartbeatFollowsWithinFourSeconds) {
    struct Case {
        std::optional<seconds> beatAt;
        bool ends;
    };
    const Case cases[] = {{std::nullopt, true}, {seconds(2), false}, {seconds(4), false}, {seconds(5), true}};
    for (const auto& c : cases) {
        FakeClock fc;
        lifetime::Beats b;
        auto clk = fc.clock();
        if (c.beatAt) fc.at[*c.beatAt] = [&] { lifetime::heartbeat(b, clk); };
        lifetime::byeTimer(b, clk);
        EXPECT_EQ(fc.endedAt.has_value(), c.ends);
        if (c.ends) EXPECT_EQ(fc.endedAt, seconds(4));
    }
}

TEST(Farewell, ARequestForThePageAroundItVoidsIt) {
    struct Case {
        const char* what;
        std::optional<seconds> pageAt;  // relative to the farewell at 10 s
        bool ends;
    };
    // A reload: Chromium asks for the new page just before the old one says goodbye, or just after.
    const Case cases[] = {
        {"no page since start", std::nullopt, true},
        {"the page loaded long before (a window closed)", seconds(-9), true},
        {"just over the lead before", seconds(-5), true},
        {"at the edge of the lead", seconds(-4), false},
        {"just before (a reload)", seconds(0), false},
        {"during the wait", seconds(3), false},
    };
    for (const auto& c : cases) {
        FakeClock fc;
        lifetime::Beats b;
        auto clk = fc.clock();
        fc.now = seconds(10);
        if (c.pageAt && *c.pageAt <= seconds(0)) {
            fc.now += *c.pageAt;
            lifetime::pageRequested(b, clk);
            fc.now = seconds(10);
        } else if (c.pageAt) {
            fc.at[seconds(10) + *c.pageAt] = [&] { lifetime::pageRequested(b, clk); };
        }
        lifetime::byeTimer(b, clk);
        EXPECT_EQ(fc.endedAt.has_value(), c.ends) << c.what;
        if (c.ends) EXPECT_EQ(fc.endedAt, seconds(14)) << c.what;
        EXPECT_EQ(b.beats.load(), 0) << "a page request is no heartbeat: " << c.what;
    }
}

TEST(Farewell, AHeartbeatInTheFarewellsOwnSecondVoidsIt) {
    // lastBeat keeps the same whole second; the count still moves.
    FakeClock fc;
    lifetime::Beats b;
    auto clk = fc.clock();
    lifetime::heartbeat(b, clk);
    fc.at[seconds(1)] = [&] {
        fc.now -= seconds(1);  // the beat lands in the same Unix second as the farewell
        lifetime::heartbeat(b, clk);
        fc.now += seconds(1);
    };
    lifetime::byeTimer(b, clk);
    EXPECT_FALSE(fc.endedAt);
}

TEST(Farewell, StandsOnlyWithoutBeatOrPageAroundIt) {
    const steady_clock::time_point bye{seconds(100)};
    struct Case {
        std::int64_t before, after;
        std::optional<steady_clock::time_point> page;
        bool stands;
    };
    const Case cases[] = {
        {3, 3, std::nullopt, true},
        {3, 4, std::nullopt, false},
        {0, 0, bye - seconds(4) - nanoseconds(1), true},
        {0, 0, bye - seconds(4), false},
        {0, 0, bye + seconds(2), false},
        {3, 4, bye - seconds(60), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lifetime::farewellStands(c.before, c.after, bye, c.page), c.stands)
            << c.before << "->" << c.after << " page " << (c.page ? (*c.page - bye).count() : 0);
}

}  // namespace
