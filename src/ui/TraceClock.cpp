/*
 * Turns two standard clocks into microsecond counts.
 */
#include "ui/TraceClock.h"

#include <chrono>
#include <ctime>

qint64 TraceClock::wallUsec() const {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

qint64 TraceClock::processorUsec() const {
    // Multiplied first: dividing first would drop the fraction of a second.
    return static_cast<qint64>(std::clock()) * 1000000 / CLOCKS_PER_SEC;
}
