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

bool farewellStands(std::int64_t beatsAtBye, std::int64_t beatsNow, steady_clock::time_point bye,
                    std::optional<steady_clock::time_point> lastPage) {
    if (beatsNow != beatsAtBye) return false;
    return !lastPage || *lastPage < bye - kReloadLead;
}

void heartbeat(Beats& b, const Clock& c) {
    b.beats.fetch_add(1);
    b.lastBeat.store(c.unixSeconds());
}

void pageRequested(Beats& b, const Clock& c) {
    b.lastPage.store(c.mono().time_since_epoch().count());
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
    // The count, not the time of the latest beat: a beat in the farewell's own second still counts.
    std::int64_t before = b.beats.load();
    steady_clock::time_point bye = c.mono();
    c.sleep(kFarewell);
    std::int64_t page = b.lastPage.load();
    std::optional<steady_clock::time_point> lastPage;
    if (page != Beats::kNoPage) lastPage = steady_clock::time_point(steady_clock::duration(page));
    if (farewellStands(before, b.beats.load(), bye, lastPage)) c.end();
}

}  // namespace lifetime
