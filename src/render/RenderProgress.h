#pragma once

#include "render/CancelToken.h"

#include <chrono>

/// What a render reports while it runs, and how it is cancelled. The tracer calls
/// it on the thread that called render(): begin once, then per column setValue,
/// wasCanceled and processEvents, in column order, and end once. It is never set
/// to its maximum. The default does nothing and never cancels (headless use).
///
/// A render also stops between two pixels (or within a pixel whose rays
/// double, CancelToken) once cancelToken() is set, from whatever thread; it sets the token itself
/// when wasCanceled() says so, so that its workers stop too. The pixels of a column the render
/// stopped in keep what the image held before, like the columns it did not
/// reach.
///
/// A progress with a poll interval is asked within columns too: once that
/// long has passed since it was last asked, the render calls processEvents()
/// and then wasCanceled(), between two pixels or while it waits for a worker.
/// A column that takes long (a deep glass pixel, the ray display's pause per
/// pixel) so stays cancellable; a column that takes less than the interval is
/// asked only at its start, as ever. The calling thread then traces nothing
/// itself, so that it is free to ask.
class RenderProgress {
public:
    virtual ~RenderProgress() = default;
    virtual void begin(int maximum, const char* label) {
        (void)maximum;
        (void)label;
    }
    virtual void setValue(int value) { (void)value; }
    virtual bool wasCanceled() const { return false; }
    virtual void processEvents() {}
    virtual void end() {}
    /// Zero (the default): asked at column starts only.
    virtual std::chrono::milliseconds pollInterval() const { return std::chrono::milliseconds(0); }

    CancelToken& cancelToken() { return token_; }
    const CancelToken& cancelToken() const { return token_; }

private:
    CancelToken token_;
};
