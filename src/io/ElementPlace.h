#pragma once

#include "io/Message.h"

#include <string>
#include <vector>

class MessageSink;
class XmlNode;

/// Where an element of a scene file stands and what it is, for the loader's
/// messages about it, and those messages until the element's fate is known.
/// Surfaces and lights are numbered from 0 among those the loader creates, as
/// the explanation counts them, materials by the scene file's own `id`, so the
/// number is known only once the element has been built or skipped: messages
/// are kept until send() names the element ("surface 2 (sphere)") or, when it
/// has no number, its line ("surface at line 12 (sphere)"). Elements read once
/// ("camera") have no number. Each message stands where its attribute does
/// (at the start tag of the element that should hold it when it is absent),
/// or at the element's start tag when it concerns no attribute. The place
/// refers to its node and texts, which must outlive it.
class ElementPlace {
public:
    /// `type` null when it has none; `numbered` false for an element read once.
    ElementPlace(const char* path, const XmlNode& node, const char* what, const char* type,
                 bool numbered = true)
        : path_(path), node_(node), what_(what), type_(type), numbered_(numbered) {}

    /// The element whose attributes the messages name, when not this one: a
    /// surface's values stand in its typed child. It must outlive the place.
    void readsFrom(const XmlNode& values) { values_ = &values; }

    /// "surface 3 (sphere)", "surface at line 12 (sphere)", "camera", ... for
    /// `number` (negative: the element has none).
    std::string element(int number) const;

    /// Keeps "Warning: PLACE: ELEMENT: PROBLEM; CONSEQUENCE.", placed at
    /// `attribute` (its name) when given and present.
    void warn(const std::string& problem, const char* consequence, const char* attribute = nullptr);
    /// Keeps "ELEMENT: BODY." as a note, which the console does not print,
    /// placed at `attribute`'s value when `atValue`, else at its name.
    void note(const std::string& body, const char* attribute = nullptr, bool atValue = false);
    /// Sends what was kept, in order, naming the element by `number`, and
    /// forgets it.
    void send(MessageSink& sink, int number = -1);

private:
    struct Kept {
        Message::Kind kind;
        std::string body; ///< after "ELEMENT: "
        int line, column;
    };
    void keep(Message::Kind kind, std::string body, const char* attribute, bool atValue);

    const char* path_;
    const XmlNode& node_;
    const char* what_;
    const char* type_;
    bool numbered_;
    const XmlNode* values_ = nullptr;
    std::vector<Kept> kept_;
};
