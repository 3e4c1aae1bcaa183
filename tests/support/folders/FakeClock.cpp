/*
 * Keeps time of day, monotonic time and UTC as separate values. The setters change one of them and
 * leave the others behind; advance() moves all three.
 */
#include "tests/support/folders/FakeClock.h"

#include <cmath>

namespace velmaro::test_support {

FakeClock::FakeClock(double secondsSinceMidnight, std::int64_t monotonicMilliseconds)
    : m_timeOfDay(secondsSinceMidnight)
    , m_monotonicMs(monotonicMilliseconds)
{}

void FakeClock::setTimeOfDay(double secondsSinceMidnight)
{
    m_timeOfDay = secondsSinceMidnight;
}

void FakeClock::setTimeOfDay(int hours, int minutes, double seconds)
{
    // For example, 10, 30 and 15.5 give 37815.5.
    m_timeOfDay = hours * 3600.0 + minutes * 60.0 + seconds;
}

void FakeClock::setMonotonicMilliseconds(std::int64_t milliseconds)
{
    m_monotonicMs = milliseconds;
}

void FakeClock::advance(double seconds)
{
    if (seconds < 0.0) {
        return;
    }
    m_monotonicMs += static_cast<std::int64_t>(std::llround(seconds * 1000.0));
    // The remainder wraps at midnight: 86390 advanced by 20 gives 10.
    m_timeOfDay = std::fmod(m_timeOfDay + seconds, 86400.0);
    m_utcSeconds += static_cast<std::int64_t>(seconds);
}

} // namespace velmaro::test_support
