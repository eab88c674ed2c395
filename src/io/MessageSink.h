#pragma once

struct Message;

/// Receives what the scene loader and the mesh and material readers say. Every
/// reading function takes one (or null for the console); none keeps it beyond
/// the call, and nothing of it is global, so loads on different threads with
/// their own sinks do not meet.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void send(const Message& message) = 0;

    /// The console as the programs have always written to it: standard output
    /// for summaries and reports, the error stream for progress and warnings.
    static MessageSink& console();
    /// `sink`, or the console when it is null.
    static MessageSink& orConsole(MessageSink* sink) { return sink ? *sink : console(); }
};
