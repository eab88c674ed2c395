#include "io/ConsoleSink.h"

#include "io/Message.h"

#include <iostream>

ConsoleSink::ConsoleSink() : ConsoleSink(std::cout, std::cerr) {}

ConsoleSink::ConsoleSink(std::ostream& output, std::ostream& error)
    : output_(output), error_(error) {}

void ConsoleSink::send(const Message& message) {
    switch (message.kind) {
    case Message::Kind::Summary:
    case Message::Kind::Report:
        output_ << message.text << std::flush;
        break;
    case Message::Kind::Progress:
    case Message::Kind::Warning:
        error_ << message.text << std::flush;
        break;
    case Message::Kind::Note:
        break;
    }
}

MessageSink& MessageSink::console() {
    // Holds only the two stream references, so sharing it between threads
    // shares nothing the streams do not already share.
    static ConsoleSink sink;
    return sink;
}
