// The launcher's lifetime: heartbeats keep it alive, the watchdog and the farewell timer end it.
// The two counters are the only state shared between the launcher's tasks.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

namespace lifetime {

struct Beats {
    std::atomic<std::int64_t> beats{0};     // heartbeats received since start
    std::atomic<std::int64_t> lastBeat{0};  // whole Unix seconds of the latest heartbeat, 0 before any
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

// The watchdog's rule at one tick: true when the page has gone quiet.
bool quiet(std::int64_t beats, std::chrono::steady_clock::duration sinceStart, std::int64_t nowUnix,
           std::int64_t lastBeat);

void heartbeat(Beats& b, const Clock& c);
// Runs until the clock's end is called (for ever in the product).
void watchdog(const Beats& b, const Clock& c, std::chrono::steady_clock::time_point started);
// Ends the process unless a heartbeat comes within the farewell time.
void byeTimer(const Beats& b, const Clock& c);

}  // namespace lifetime
