/*
 * Stores a copy of each message and answers queries by walking that list in order. Printed output
 * is not stored but recreated by replaying the list through a temporary console sink, so the
 * choice of stream stays in one place.
 */
#include "io/MessageLog.h"

#include "io/ConsoleSink.h"

#include <sstream>

void MessageLog::send(const Message& message) {
    messages_.push_back(message);
    if (forward_)
        forward_->send(message);
}

std::vector<Message> MessageLog::ofKind(Message::Kind kind) const {
    std::vector<Message> found;
    for (const Message& m : messages_)
        if (m.kind == kind)
            found.push_back(m);
    return found;
}

std::vector<Message> MessageLog::findings() const {
    std::vector<Message> found;
    for (const Message& m : messages_)
        if (m.kind == Message::Kind::Warning || m.kind == Message::Kind::Note)
            found.push_back(m);
    return found;
}

std::string MessageLog::output() const {
    // The sink splits messages by kind, so both streams are needed though one is discarded.
    std::ostringstream out, err;
    ConsoleSink console(out, err);
    for (const Message& m : messages_)
        console.send(m);
    return out.str();
}

std::string MessageLog::errors() const {
    std::ostringstream out, err;
    ConsoleSink console(out, err);
    for (const Message& m : messages_)
        console.send(m);
    return err.str();
}
