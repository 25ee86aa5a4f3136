#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A text as an XML attribute value or element text carries it, so that it reads back as it was:
// & < > " ' become entity references; tab, line feed and carriage return become character references
// (a reader would otherwise turn them into blanks or fold line ends). The other control characters
// below 0x20 cannot be carried by XML 1.0 at all, not even as references; each becomes U+FFFD, so a
// written file always parses. All other bytes, UTF-8 sequences among them, pass through unchanged.
std::string XmlEscaped(std::string_view text);

// Writes the program's XML files as they have always been laid out: the declaration line, then each
// tag on a line of its own at the left margin, CR LF line ends, attribute values in double quotes and
// escaped with XmlEscaped. Some tags have always had extra blanks before their end; Pad() keeps them,
// so that files stay byte for byte what earlier versions wrote.
//
//   XmlWriter xml;
//   xml.Open("Group").Attribute("GroupName", "F00").EndStart();
//   xml.Open("FunCode").Attribute("value", 50).EndEmpty();
//   xml.Close("Group");
//   const std::string text = xml.Finish();
class XmlWriter {
public:
    // Starts the text with the XML declaration.
    XmlWriter();

    // "<name" at the start of a new line.
    XmlWriter& Open(std::string_view name);
    // ` name="value"` inside the tag being opened.
    XmlWriter& Attribute(std::string_view name, std::string_view value);
    XmlWriter& Attribute(std::string_view name, int32_t value);
    // A character is text, not a number: spell it as a string_view.
    XmlWriter& Attribute(std::string_view name, char value) = delete;
    // Blanks inside or after a tag, where the files have always had them.
    XmlWriter& Pad(int blanks = 1);
    // ">": the element's content follows.
    XmlWriter& EndStart();
    // "/>": the element is empty.
    XmlWriter& EndEmpty();
    // Character data right after the start tag, on its line; a Close that follows stays on that line.
    XmlWriter& Text(std::string_view text);
    // "</name>", on a new line unless it closes text.
    XmlWriter& Close(std::string_view name);
    // Ends the current line and leaves an empty one.
    XmlWriter& BlankLine();

    // The whole text, its last line ended; called once, when the document is complete.
    std::string Finish();

private:
    void StartLine();

    std::string text;
    bool lineOpen = false;
    bool afterText = false;
};
