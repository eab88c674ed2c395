/*
 * Builds messages whose printed text and separate parts (body, file, line, column) are filled
 * together.
 */
#include "io/Message.h"

std::string Message::located() const {
    std::string s = file;
    if (line > 0) {
        s += ":" + std::to_string(line);
        if (column > 0)
            s += ":" + std::to_string(column);
    }
    return s + ": " + body;
}

Message Message::plain(Kind kind, const std::string& file, const std::string& body) {
    Message m;
    m.kind = kind;
    m.text = body + "\n";
    m.body = body;
    m.file = file;
    return m;
}

Message Message::atLine(const std::string& file, long line, int column, const std::string& body) {
    Message m = plain(Kind::Warning, file, body);
    m.line = line;
    m.column = column;
    // located() reads line and column, so text is rebuilt after they are set.
    m.text = m.located() + "\n";
    return m;
}

Message Message::aboutFile(const std::string& file, const std::string& body) {
    Message m = plain(Kind::Warning, file, body);
    m.text = file + ": " + body + "\n";
    return m;
}
