/*
 * Takes the time of day from Qt in local time, and intervals from the standard steady clock, which
 * setting the wall clock does not move.
 */
#include "common/Clock.h"

#include <QDateTime>
#include <QTime>

#include <chrono>

namespace velmaro::common {

double SystemClock::secondsSinceMidnight() const
{
    // Steps of one millisecond: 01:00:00.250 gives 3600.25.
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

std::int64_t SystemClock::monotonicMilliseconds() const
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

std::int64_t SystemClock::utcSeconds() const
{
    return QDateTime::currentSecsSinceEpoch();
}

} // namespace velmaro::common
