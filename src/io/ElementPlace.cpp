/*
 * Collects the messages about one element and sends them once its number is known. warn and note
 * both go through keep, which settles line and column at once; send then puts the element's name
 * before each body, passes the messages on in the order they came and empties the list.
 */
#include "io/ElementPlace.h"

#include "io/MessageSink.h"
#include "io/XmlNode.h"

std::string ElementPlace::element(int number) const {
    std::string e = what_;
    if (numbered_) {
        if (number >= 0) {
            e += " " + std::to_string(number);
        } else {
            int line = 0, column = 0;
            node_.sourceBytePosition(&line, &column);
            e += " at line " + std::to_string(line);
        }
    }
    if (type_)
        e += std::string(" (") + type_ + ")";
    return e;
}

void ElementPlace::keep(Message::Kind kind, std::string body, const char* attribute, bool atValue) {
    int line = 0, column = 0;
    // With readsFrom set, attributes are looked up in that other element, but a message that
    // concerns no attribute still points at node_.
    const XmlNode& values = values_ ? *values_ : node_;
    const bool placed =
        attribute && (atValue ? values.valuePosition(attribute, &line, &column)
                              : values.attributePosition(attribute, &line, &column));
    // An absent attribute is missed where it belongs: at its element.
    if (!placed)
        (attribute ? values : node_).sourceBytePosition(&line, &column);
    kept_.push_back({kind, std::move(body), line, column});
}

void ElementPlace::warn(const std::string& problem, const char* consequence,
                        const char* attribute) {
    keep(Message::Kind::Warning, problem + "; " + consequence + ".", attribute, false);
}

void ElementPlace::note(const std::string& body, const char* attribute, bool atValue) {
    keep(Message::Kind::Note, body + ".", attribute, atValue);
}

void ElementPlace::send(MessageSink& sink, int number) {
    if (kept_.empty())
        return;
    const std::string name = element(number);
    for (const Kept& k : kept_) {
        Message m;
        m.kind = k.kind;
        m.body = name + ": " + k.body;
        m.file = path_;
        m.line = k.line;
        m.column = k.column;
        // Only a warning gets a printable text here; a note carries its body and position alone.
        if (k.kind == Message::Kind::Warning)
            m.text = "Warning: " + m.file + " line " + std::to_string(m.line) + ", column " +
                     std::to_string(m.column) + ": " + m.body + "\n";
        sink.send(m);
    }
    // A second send then repeats nothing.
    kept_.clear();
}
