#include "io/ElementPlace.h"

#include "io/XmlNode.h"

std::string ElementPlace::element() const {
    std::string e = what_;
    if (index_ >= 0)
        e += " " + std::to_string(index_ + 1);
    if (type_)
        e += std::string(" (") + type_ + ")";
    return e;
}

Message ElementPlace::at(Message::Kind kind, const std::string& body) const {
    Message m;
    m.kind = kind;
    m.body = body;
    m.file = path_;
    int line = 0, column = 0;
    node_.sourcePosition(&line, &column);
    m.line = line;
    m.column = column;
    return m;
}

Message ElementPlace::warning(const std::string& problem, const char* consequence) const {
    Message m = at(Message::Kind::Warning, element() + ": " + problem + "; " + consequence + ".");
    m.text = "Warning: " + m.file + " line " + std::to_string(m.line) + ", column " +
             std::to_string(m.column) + ": " + m.body + "\n";
    return m;
}

Message ElementPlace::note(const std::string& body) const {
    return at(Message::Kind::Note, element() + ": " + body);
}
