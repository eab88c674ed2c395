/*
 * Draws progress on one terminal line, returning to its start with a carriage return for each
 * redraw. begin() resets the state of a run, setValue() composes the line and prints it only if
 * its text differs from the last one, and end() blanks as many columns as the widest line took.
 */
#include "ConsoleProgress.h"

#include <algorithm>

namespace {

constexpr int kBarWidth = 24; // with the label and the times, the line fits 80 columns

double secondsBetween(std::chrono::steady_clock::time_point a,
                      std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

} // namespace

std::string ConsoleProgress::clock(long long seconds) {
    char text[32];
    if (seconds < 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
    return text;
}

void ConsoleProgress::begin(int maximum, const char* label) {
    // Kept at 1 or more because setValue() divides by it.
    maximum_ = maximum > 0 ? maximum : 1;
    label_ = label;
    begun_ = Clock::now();
    tracing_ = false;
    shown_.clear();
    widest_ = 0;
}

void ConsoleProgress::setValue(int value) {
    if (!out_)
        return;
    const Clock::time_point now = Clock::now();
    if (!tracing_) {
        tracing_ = true;
        firstValue_ = value;
        firstValueAt_ = now;
    }
    // Multiplied as long long, since 100 times a large int value could overflow.
    const int percent = int(100LL * value / maximum_);
    std::string left = "--:--";
    // Until the value passes the first one there is no rate to divide out, so the placeholder
    // stays.
    if (value > firstValue_) {
        const double perColumn = secondsBetween(firstValueAt_, now) / (value - firstValue_);
        // Ten columns in 5 s with 30 to go give 0.5 * 30 + 0.5 = 15.5, cut to 15 and shown as
        // "0:15".
        left = clock((long long)(perColumn * (maximum_ - value) + 0.5));
    }
    char bar[kBarWidth + 1];
    const int filled = percent * kBarWidth / 100;
    for (int k = 0; k < kBarWidth; ++k)
        bar[k] = k < filled ? '#' : '.';
    bar[kBarWidth] = '\0';
    char line[256];
    std::snprintf(line, sizeof line, "%s [%s] %3d%%  %s elapsed, %s left", label_, bar, percent,
                  clock((long long)secondsBetween(begun_, now)).c_str(), left.c_str());
    if (shown_ == line)
        return;
    shown_ = line;
    widest_ = std::max(widest_, shown_.size());
    // Padded to the widest line so far: a shorter estimate leaves nothing behind.
    std::fprintf(out_, "\r%-*s", int(widest_), line);
    std::fflush(out_);
}

void ConsoleProgress::end() {
    if (!out_ || shown_.empty())
        return;
    std::fprintf(out_, "\r%*s\r", int(widest_), "");
    std::fflush(out_);
}
