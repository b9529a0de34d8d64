// Heartbeat, farewell and watchdog rules over the two atomic counters.
#include "lifetime.h"

#include <thread>

#include "platform/platform.h"

namespace lifetime {

using namespace std::chrono;

Clock systemClock() {
    return Clock{
        [] { return steady_clock::now(); },
        [] {
            return static_cast<std::int64_t>(
                duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
        },
        [](seconds s) { std::this_thread::sleep_for(s); },
        [] { platform::exitNow(); },
    };
}

bool quiet(std::int64_t beats, steady_clock::duration sinceStart, std::int64_t nowUnix,
           std::int64_t lastBeat) {
    if (beats == 0) return sinceStart > kFirstBeatLimit;
    return nowUnix - lastBeat > kSilenceLimit;
}

void heartbeat(Beats& b, const Clock& c) {
    b.beats.fetch_add(1);
    b.lastBeat.store(c.unixSeconds());
}

void watchdog(const Beats& b, const Clock& c, steady_clock::time_point started) {
    for (;;) {
        c.sleep(kTick);
        std::int64_t n = b.beats.load();
        // Only read the wall clock once the silence rule applies, as the start rule is monotonic.
        if (n == 0 ? quiet(0, c.mono() - started, 0, 0) : quiet(n, {}, c.unixSeconds(), b.lastBeat.load())) {
            c.end();
            return;
        }
    }
}

void byeTimer(const Beats& b, const Clock& c) {
    std::int64_t before = b.lastBeat.load();
    c.sleep(kFarewell);
    if (b.lastBeat.load() == before) c.end();
}

}  // namespace lifetime
