/*
 * Builds XML text by appending to one string, with two flags deciding where line ends go. lineOpen
 * says that the current line still lacks its CR LF, which the next tag, blank line or Finish
 * supplies; afterText keeps a closing tag on the line of its text. Nothing checks nesting or call
 * order, so the caller must end each start tag and close elements in the right order.
 */
#include "files/XmlWriter.h"

namespace {
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD in UTF-8
}  // namespace

std::string XmlEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            case '\t':
                out += "&#9;";
                break;
            case '\n':
                out += "&#10;";
                break;
            case '\r':
                out += "&#13;";
                break;
            default:
                // Where char is signed, UTF-8 bytes from 0x80 up are negative; without the cast
                // they would count as control characters and be replaced.
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += kReplacementCharacter;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

XmlWriter::XmlWriter() {
    // The declaration ends in a blank and no line end; the open line makes the first tag add it.
    text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    lineOpen = true;
}

void XmlWriter::StartLine() {
    if (lineOpen) text += kLineEnd;
    lineOpen = true;
    afterText = false;
}

XmlWriter& XmlWriter::Open(std::string_view name) {
    StartLine();
    text += '<';
    text += name;
    return *this;
}

XmlWriter& XmlWriter::Attribute(std::string_view name, std::string_view value) {
    text += ' ';
    text += name;
    text += "=\"";
    text += XmlEscaped(value);
    text += '"';
    return *this;
}

XmlWriter& XmlWriter::Attribute(std::string_view name, int32_t value) {
    return Attribute(name, std::to_string(value));
}

XmlWriter& XmlWriter::Pad(int blanks) {
    // A negative count cast to size_t would become enormous, so it is taken as 0.
    text.append(static_cast<std::size_t>(blanks > 0 ? blanks : 0), ' ');
    return *this;
}

XmlWriter& XmlWriter::EndStart() {
    text += '>';
    return *this;
}

XmlWriter& XmlWriter::EndEmpty() {
    text += "/>";
    return *this;
}

XmlWriter& XmlWriter::Text(std::string_view characters) {
    text += XmlEscaped(characters);
    afterText = true;
    return *this;
}

XmlWriter& XmlWriter::Close(std::string_view name) {
    // Without text, StartLine puts the end tag on its own line; after Text the line opened by Open
    // simply continues.
    if (!afterText) StartLine();
    afterText = false;
    text += "</";
    text += name;
    text += '>';
    return *this;
}

XmlWriter& XmlWriter::BlankLine() {
    if (lineOpen) text += kLineEnd;
    text += kLineEnd;
    // The next tag starts directly here; leaving the line open would add a second empty line.
    lineOpen = false;
    afterText = false;
    return *this;
}

std::string XmlWriter::Finish() {
    if (lineOpen) text += kLineEnd;
    lineOpen = false;
    // A member is not moved by a plain return; the move avoids a copy and leaves the writer's text
    // unspecified.
    return std::move(text);
}
