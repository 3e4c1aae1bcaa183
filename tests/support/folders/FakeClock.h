#pragma once

#include "common/Clock.h"

#include <cstdint>

namespace velmaro::test_support {

// A clock that only moves when a test moves it. Starts at 10:00:00 with a monotonic time of
// 1000000 ms.
class FakeClock final : public common::Clock
{
public:
    FakeClock() = default;
    FakeClock(double secondsSinceMidnight, std::int64_t monotonicMilliseconds);

    double secondsSinceMidnight() const override { return m_timeOfDay; }
    std::int64_t monotonicMilliseconds() const override { return m_monotonicMs; }
    // Starts at 2026-06-01T10:00:00Z and moves with advance().
    std::int64_t utcSeconds() const override { return m_utcSeconds; }

    // Sets the time of day alone; the monotonic time stays.
    void setTimeOfDay(double secondsSinceMidnight);
    void setTimeOfDay(int hours, int minutes, double seconds);
    // Sets the monotonic time alone.
    void setMonotonicMilliseconds(std::int64_t milliseconds);
    // Moves both clocks forward by `seconds` (negative not allowed); the time of day restarts at
    // 0 at every midnight passed.
    void advance(double seconds);

private:
    double m_timeOfDay = 36000.0;
    std::int64_t m_monotonicMs = 1000000;
    std::int64_t m_utcSeconds = 1780308000;
};

} // namespace velmaro::test_support
