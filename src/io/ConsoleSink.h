#pragma once

#include "io/MessageSink.h"

#include <iosfwd>

/// Prints each message's text on one of two streams: summaries and reports on
/// `output`, progress and warnings on `error`, notes nowhere. Each message is
/// flushed as the readers have always flushed their lines. Passing one stream
/// for both sends everything there (the batch renderer keeps standard output
/// for what was asked of it).
class ConsoleSink : public MessageSink {
public:
    /// The process's standard output and error stream.
    ConsoleSink();
    ConsoleSink(std::ostream& output, std::ostream& error);

    void send(const Message& message) override;

private:
    std::ostream& output_;
    std::ostream& error_;
};
