/*
 * Turns each finding into a warning Message with its place, all overloads ending in the one that
 * takes a line and column.
 */
#include "io/FindingList.h"

#include "io/XmlNode.h"

void FindingList::at(int line, int column, const std::string& body) {
    Message m;
    m.kind = Message::Kind::Warning;
    m.file = path_;
    m.line = line;
    m.column = column;
    m.body = body + ".";
    m.text = m.located() + "\n";
    messages_.push_back(std::move(m));
}

void FindingList::at(const XmlNode& element, const std::string& body) {
    int line, column;
    element.sourceBytePosition(&line, &column);
    at(line, column, body);
}

void FindingList::atAttribute(const XmlNode& element, const char* attribute,
                              const std::string& body) {
    // Left unset because they are read only after attributePosition has returned true; otherwise
    // the element overload finds its own.
    int line, column;
    if (element.attributePosition(attribute, &line, &column))
        at(line, column, body);
    else
        at(element, body);
}
