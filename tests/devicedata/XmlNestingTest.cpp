/*
 * Checks a depth scanner that reads raw XML text against the tree pugixml builds from the same
 * text. Each table case states one depth that both must reach, so a wrong expectation shows up as
 * well as a wrong scan. The other tests cover the limit at which counting stops and the order in
 * which ForEachElementBelow visits elements, a walk that ParsedDepth relies on too.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>

#include "devicedata/XmlNesting.h"

namespace {

struct DepthCase {
    const char* name;
    std::string text;
    int depth;
};

// The deepest element of the tree pugixml builds from the text, the root element being level 1.
int ParsedDepth(const std::string& text) {
    pugi::xml_document document;
    // A failed parse is recorded without leaving the function, because an ASSERT cannot return
    // from a function that yields an int.
    EXPECT_TRUE(document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8))
        << text;
    int deepest = 0;
    ForEachElementBelow(document, [&deepest](const pugi::xml_node& node) {
        int level = 0;
        // Climbs from the element until a node is no element, which is the document itself. In
        // <a><b><c/></b></a> the climb from c passes c, b and a, so its level is 3.
        for (pugi::xml_node up = node; up.type() == pugi::node_element; up = up.parent()) ++level;
        deepest = std::max(deepest, level);
    });
    return deepest;
}

class XmlNesting : public ::testing::TestWithParam<DepthCase> {};

}  // namespace

// Every case is XML the parser accepts: the scanner must see exactly the elements the parser builds,
// however markup hides in comments, CDATA, processing instructions, attribute values and the document type.
TEST_P(XmlNesting, MeasuresTheDepthTheParserBuilds) {
    const DepthCase& c = GetParam();
    EXPECT_EQ(XmlNestingDepth(c.text), c.depth);
    EXPECT_EQ(ParsedDepth(c.text), c.depth);
}

// In QuotedCommentOpenerInDocumentType the closing <!-- --> matters: a scanner that took the
// quoted opener for a real one would skip to that last --> and count 0 instead of 3.
INSTANTIATE_TEST_SUITE_P(
    Texts, XmlNesting,
    ::testing::Values(
        DepthCase{"OneElement", "<a/>", 1}, DepthCase{"Nested", "<a><b><c/></b></a>", 3},
        DepthCase{"Siblings", "<a><b/><b></b><b><c/></b></a>", 3},
        DepthCase{"DeclarationAndTextAround", "<?xml version=\"1.0\"?>\r\n<a> t &gt; <b/> u </a>\r\n", 2},
        DepthCase{"CommentHidesTags", "<a><!-- <b><c><d> --></a>", 1},
        DepthCase{"CdataHidesTags", "<a><![CDATA[<b><c><d>]]></a>", 1},
        DepthCase{"InstructionHidesTags", "<a><?pi <b><c> ?></a>", 1},
        DepthCase{"AttributeValuesHideMarkup", "<a x=\"<b>\" y='/>' z=\"</a>\"><c/></a>", 2},
        DepthCase{"CloseTagsBalanceOpenOnes", "<a><b></b><b></b><b><c></c></b></a>", 3},
        DepthCase{"DocumentTypeWithSubset",
                  "<!DOCTYPE a [<!ENTITY e \"<b>\"> <!-- <c> --> <?pi <d> ?>]><a><b/></a>", 2},
        // A comment opener inside a quoted text of the document type opens no comment.
        DepthCase{"QuotedCommentOpenerInDocumentType",
                  "<!DOCTYPE a [<!ENTITY f \"x><!--\">]><a><a><a/></a></a><!-- -->", 3},
        DepthCase{"IgnoredSectionsNest", "<!DOCTYPE a [<![IGNORE[ <![ ]]> '<b> ]]>]><a><b/></a>", 2}),
    [](const ::testing::TestParamInfo<DepthCase>& info) { return info.param.name; });

TEST(XmlNestingLimit, CountingStopsJustPastTheLimit) {
    std::string deep;
    for (int i = 0; i < 100'000; ++i) deep += "<a>";
    // With a limit of 10 the answer is 11, not 100000: one past the limit is enough to tell that
    // it was exceeded.
    EXPECT_EQ(XmlNestingDepth(deep, 10), 11);
    EXPECT_TRUE(XmlNestedTooDeep(deep, 10));
    // A depth equal to the limit is still allowed: 2 levels pass a limit of 2 and fail a limit of
    // 1.
    EXPECT_FALSE(XmlNestedTooDeep("<a><b/></a>", 2));
    EXPECT_TRUE(XmlNestedTooDeep("<a><b/></a>", 1));
    EXPECT_EQ(XmlNestingDepth(""), 0);
    EXPECT_EQ(XmlNestingDepth("no markup"), 0);
}

TEST(XmlNestingWalk, VisitsElementsBelowInDocumentOrderOnly) {
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string("<r><a><b/>t<c><d/></c></a><e/></r><!-- after -->"));
    std::string order;
    ForEachElementBelow(document.document_element(),
                        [&order](const pugi::xml_node& node) { order += node.name(); });
    EXPECT_EQ(order, "abcde");
    std::string underA;
    // The start element itself is not visited, and the walk does not go on to its sibling e.
    ForEachElementBelow(document.document_element().first_child(),
                        [&underA](const pugi::xml_node& node) { underA += node.name(); });
    EXPECT_EQ(underA, "bcd");
}
