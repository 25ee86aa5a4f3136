/*
 * Checks the exact spelling of escaped text and the exact bytes of a small written document. One
 * table of cases feeds two tests: one compares the escaped form with a literal, the other writes
 * the text as attribute and element content and parses it back with pugixml.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>

#include "files/XmlWriter.h"

namespace {

struct EscapeCase {
    // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    std::string text;
    std::string escaped;
};

class XmlEscaping : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(XmlEscaping, SpellsTheTextSoThatItReadsBack) {
    const EscapeCase& c = GetParam();
    EXPECT_EQ(XmlEscaped(c.text), c.escaped);
}

// Control characters XML 1.0 cannot carry come back as U+FFFD; everything else comes back as written.
TEST_P(XmlEscaping, AttributeAndTextReadBackThroughAnXmlReader) {
    const EscapeCase& c = GetParam();
    XmlWriter xml;
    xml.Open("Root").Attribute("name", c.text).EndStart().Text(c.text).Close("Root");
    const std::string document = xml.Finish();

    pugi::xml_document read;
    // The default parse turns raw tabs and line ends in attributes into spaces, so those cases
    // read back only when written as character references.
    ASSERT_TRUE(read.load_buffer(document.data(), document.size(), pugi::parse_default, pugi::encoding_utf8))
        << document;
    std::string expected = c.text;
    // Only the two control characters in the table are replaced; a case with another one must
    // extend this set. In "a\x01z\x1f" the hits are at 1 and, after three bytes replace one, at 5.
    for (std::size_t at = 0; (at = expected.find_first_of("\x01\x1f", at)) != std::string::npos;)
        expected.replace(at, 1, "\xEF\xBF\xBD");
    EXPECT_EQ(read.document_element().attribute("name").value(), expected);
    EXPECT_EQ(read.document_element().text().get(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, XmlEscaping,
    ::testing::Values(EscapeCase{"Plain", "DD300 Inverter", "DD300 Inverter"},
                      EscapeCase{"Ampersand", "A&B", "A&amp;B"},
                      EscapeCase{"LessThan", "<", "&lt;"},
                      EscapeCase{"GreaterThan", ">", "&gt;"},
                      EscapeCase{"QuoteMark", "\"", "&quot;"},
                      EscapeCase{"Apostrophe", "'", "&apos;"},
                      EscapeCase{"AllFive", "a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&apos;f"},
                      EscapeCase{"AlreadyAnEntity", "&amp;", "&amp;amp;"},
                      EscapeCase{"Utf8", "电机 µs ≥", "电机 µs ≥"},
                      EscapeCase{"TabAndLineEnds", "a\tb\nc\r\nd", "a&#9;b&#10;c&#13;&#10;d"},
                      EscapeCase{"ControlCharacters", "a\x01z\x1f", "a\xEF\xBF\xBDz\xEF\xBF\xBD"},
                      EscapeCase{"Delete", "a\x7f", "a\x7f"},
                      EscapeCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XmlEscaping, TheNulCharacterIsReplacedToo) {
    // The explicit length keeps the NUL from ending the view. The expected literal is split
    // because "b" would otherwise count as another hex digit of \xBD.
    EXPECT_EQ(XmlEscaped(std::string_view("a\0b", 3)), "a\xEF\xBF\xBD" "b");
}

TEST(XmlWriter, PutsEachTagOnItsOwnLineWithCrLf) {
    XmlWriter xml;
    xml.Open("Root").Attribute("Language", "English").Pad(2).EndStart();
    // The second Pad follows the closed tag, yet its space must land before the CR LF.
    xml.Open("Item").Attribute("value", -5).Pad().EndEmpty().Pad();
    xml.Open("Name").EndStart().Text("x").Close("Name");
    xml.BlankLine();
    xml.Close("Root");
    EXPECT_EQ(xml.Finish(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?> \r\n"
              "<Root Language=\"English\"  >\r\n"
              "<Item value=\"-5\" /> \r\n"
              "<Name>x</Name>\r\n"
              "\r\n"
              "</Root>\r\n");
}

}  // namespace
