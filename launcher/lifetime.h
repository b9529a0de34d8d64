// The launcher's lifetime: heartbeats keep it alive, the watchdog and the farewell timer end it.
// The counters are the only state shared between the launcher's tasks.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace lifetime {

struct Beats {
    static constexpr std::int64_t kNoPage = INT64_MIN;
    std::atomic<std::int64_t> beats{0};     // heartbeats received since start
    std::atomic<std::int64_t> lastBeat{0};  // whole Unix seconds of the latest heartbeat, 0 before any
    // Monotonic time (steady-clock ticks) of the latest request for the page; a reload's farewell
    // is void when the page was asked for again around it.
    std::atomic<std::int64_t> lastPage{kNoPage};
};

// Time and the process end, injected so tests can step the rules without waiting.
struct Clock {
    std::function<std::chrono::steady_clock::time_point()> mono;
    std::function<std::int64_t()> unixSeconds;
    std::function<void(std::chrono::seconds)> sleep;
    std::function<void()> end;  // the real one never returns
};
Clock systemClock();

inline constexpr std::chrono::seconds kTick{5};
inline constexpr std::chrono::seconds kFirstBeatLimit{120};
inline constexpr std::int64_t kSilenceLimit = 90;  // seconds between wall-clock ticks and the last beat
inline constexpr std::chrono::seconds kFarewell{4};
// Chromium asks for the reloaded page before the old one's pagehide sends its farewell, so a page
// request this long before a farewell voids it as well as one after it.
inline constexpr std::chrono::seconds kReloadLead{4};

// The watchdog's rule at one tick: true when the page has gone quiet.
bool quiet(std::int64_t beats, std::chrono::steady_clock::duration sinceStart, std::int64_t nowUnix,
           std::int64_t lastBeat);

// The farewell's rule once its time is up: true when the page is gone for good, that is no
// heartbeat came since the farewell and the page was not requested again around it.
bool farewellStands(std::int64_t beatsAtBye, std::int64_t beatsNow, std::chrono::steady_clock::time_point bye,
                    std::optional<std::chrono::steady_clock::time_point> lastPage);

void heartbeat(Beats& b, const Clock& c);
// Records a request that served the page ("/"), from a new window or a reload.
void pageRequested(Beats& b, const Clock& c);
// Runs until the clock's end is called (for ever in the product).
void watchdog(const Beats& b, const Clock& c, std::chrono::steady_clock::time_point started);
// Ends the process after the farewell time unless the farewell no longer stands.
void byeTimer(const Beats& b, const Clock& c);

}  // namespace lifetime
