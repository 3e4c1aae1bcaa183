#pragma once

#include <cstdint>

namespace velmaro::common {

// Time as the programs need it; injected so tests can move time by hand.
class Clock
{
public:
    virtual ~Clock() = default;
    // Seconds since local midnight, as the time of day restarts at 0 each midnight.
    virtual double secondsSinceMidnight() const = 0;
    // Milliseconds on a monotonic clock with an arbitrary origin; never goes back.
    virtual std::int64_t monotonicMilliseconds() const = 0;
    // Seconds since 1970-01-01T00:00:00Z on the wall clock (for expiry dates).
    virtual std::int64_t utcSeconds() const = 0;
};

// The machine's clocks.
class SystemClock final : public Clock
{
public:
    double secondsSinceMidnight() const override;
    std::int64_t monotonicMilliseconds() const override;
    std::int64_t utcSeconds() const override;
};

} // namespace velmaro::common
