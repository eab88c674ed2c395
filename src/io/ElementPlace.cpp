#include "io/ElementPlace.h"

#include "io/XmlNode.h"

ElementPlace::ElementPlace(const char* path, const XmlNode& node, const char* what, int index,
                           const char* type)
    : file_(path), element_(what) {
    node.sourcePosition(&line_, &column_);
    if (index >= 0)
        element_ += " " + std::to_string(index + 1);
    if (type)
        element_ += std::string(" (") + type + ")";
}

std::string ElementPlace::place() const {
    return file_ + " line " + std::to_string(line_) + ", column " + std::to_string(column_);
}

Message ElementPlace::warning(const std::string& problem, const char* consequence) const {
    Message m;
    m.kind = Message::Kind::Warning;
    m.body = element_ + ": " + problem + "; " + consequence + ".";
    m.text = "Warning: " + place() + ": " + m.body + "\n";
    m.file = file_;
    m.line = line_;
    m.column = column_;
    return m;
}

Message ElementPlace::note(const std::string& body) const {
    Message m;
    m.kind = Message::Kind::Note;
    m.body = element_ + ": " + body;
    m.file = file_;
    m.line = line_;
    m.column = column_;
    return m;
}
