#pragma once

#include "io/Message.h"
#include "io/MessageSink.h"

#include <vector>

/// Keeps every message it receives, in order, and passes each on to another
/// sink when given one: the window collects the warnings of an open for its
/// messages panel while the console shows them as ever, and tests read what a
/// load said without capturing the process's streams.
class MessageLog : public MessageSink {
public:
    /// `forward` (not owned; may be null) receives every message after the log.
    explicit MessageLog(MessageSink* forward = nullptr) : forward_(forward) {}

    void send(const Message& message) override;

    const std::vector<Message>& messages() const { return messages_; }
    /// The messages of one kind, in order.
    std::vector<Message> ofKind(Message::Kind kind) const;
    /// Warnings and notes: everything that names a fault or a doubt.
    std::vector<Message> findings() const;
    /// What a console sink would have printed on standard output and on the
    /// error stream.
    std::string output() const;
    std::string errors() const;
    void clear() { messages_.clear(); }

private:
    MessageSink* forward_;
    std::vector<Message> messages_;
};
