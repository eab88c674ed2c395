#pragma once

/// What a render reports while it runs, and how it is cancelled. The tracer calls
/// it on the thread that called render(): begin once, then per column setValue,
/// wasCanceled and processEvents, in column order, and end once. It is never set
/// to its maximum. The default does nothing and never cancels (headless use).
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
};
