#pragma once

#include "render/RenderProgress.h"

#include <chrono>
#include <cstdio>
#include <string>

/// The render's progress as a one-line bar on a terminal, with the time since
/// the render began and an estimate of the time left, redrawn when either
/// shown figure changes and wiped when the render ends. Given no stream, it
/// draws nothing.
class ConsoleProgress : public RenderProgress {
public:
    explicit ConsoleProgress(std::FILE* terminal) : out_(terminal) {}

    void begin(int maximum, const char* label) override;
    void setValue(int value) override;
    void end() override;

    /// "M:SS", or "H:MM:SS" from an hour on, of whole seconds.
    static std::string clock(long long seconds);

private:
    using Clock = std::chrono::steady_clock;

    std::FILE* out_;
    int maximum_ = 1;
    const char* label_ = "";
    Clock::time_point begun_;
    // The first value arrives once the accelerator is built; the estimate
    // counts from there, so the build does not pass for slow tracing.
    bool tracing_ = false;
    int firstValue_ = 0;
    Clock::time_point firstValueAt_;
    std::string shown_;
    std::size_t widest_ = 0;
};
