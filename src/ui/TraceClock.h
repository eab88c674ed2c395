#pragma once

#include <QtGlobal>

/// The two clocks a timed trace reads: elapsed (wall) time, and the processor
/// time of the whole process, which sums every worker thread and so exceeds the
/// elapsed time of a parallel trace. Virtual so that tests can stand in for it.
class TraceClock {
public:
    virtual ~TraceClock() = default;
    /// Microseconds on a monotonic clock.
    virtual qint64 wallUsec() const;
    /// Microseconds of processor time used by the process so far.
    virtual qint64 processorUsec() const;
};
