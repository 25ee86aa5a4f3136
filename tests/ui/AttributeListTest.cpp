/*
 * Checks how attribute text from a skin is read: first the split into name and value pairs, then
 * the conversion of single values into colours, rectangles, margins, sizes, booleans and numbers.
 * The pair tests run from one table, where each row gives the text, the expected validity and the
 * expected pairs. The conversion tests call the parse functions directly and also check how
 * malformed text is reported.
 */
#include <gtest/gtest.h>

#include "ui/AttributeList.h"
#include "ui/AttributeValues.h"

using ui::AttributeList;
namespace values = ui::AttributeValues;

namespace {

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters and digits. The entries are what the parser should keep even when the text is not valid.
struct ListCase {
    const char* name;
    const char* text;
    bool valid;
    std::vector<std::pair<QString, QString>> entries;
};

class AttributeListParse : public ::testing::TestWithParam<ListCase> {};

TEST_P(AttributeListParse, YieldsPairsInWrittenOrder) {
    const ListCase& c = GetParam();
    const AttributeList list = AttributeList::Parse(QString::fromUtf8(c.text));
    EXPECT_EQ(list.IsValid(), c.valid);
    // Stops the test on a different count, since the loop below would otherwise index past the end
    // of the shorter list.
    ASSERT_EQ(list.Entries().size(), c.entries.size());
    for (size_t i = 0; i < c.entries.size(); ++i) {
        EXPECT_EQ(list.Entries()[i].first, c.entries[i].first) << i;
        EXPECT_EQ(list.Entries()[i].second, c.entries[i].second) << i;
    }
}

// Parsing ends at the first error but keeps the pairs completed before it: the unterminated height
// leaves the list invalid with width still in it. Empty text is valid and gives no pairs.
INSTANTIATE_TEST_SUITE_P(
    Texts, AttributeListParse,
    ::testing::Values(
        ListCase{"Empty", "", true, {}},
        ListCase{"TwoPairs", "width=\"16\" height=\"16\"", true, {{"width", "16"}, {"height", "16"}}},
        // The tree folder attributes as written for every node: image descriptors nested in quotes.
        ListCase{"NestedImageDescriptors",
                 "padding=\"0,1,0,0\" width=\"16\" height=\"16\" normalimage=\"file='Icon/treeview_b.png' "
                 "source='0,0,16,16' \" hotimage=\"file='Icon/treeview_b.png' source='16,0,32,16' \"",
                 true,
                 {{"padding", "0,1,0,0"},
                  {"width", "16"},
                  {"height", "16"},
                  {"normalimage", "file='Icon/treeview_b.png' source='0,0,16,16' "},
                  {"hotimage", "file='Icon/treeview_b.png' source='16,0,32,16' "}}},
        ListCase{"SpacesAndSingleQuotes",
                 "  text = 'a b'   tooltip=\"x=y\" ",
                 true,
                 {{"text", "a b"}, {"tooltip", "x=y"}}},
        ListCase{"ChineseText", "text=\"中文\"", true, {{"text", "中文"}}},
        ListCase{"UnquotedValue", "width=16", false, {}},
        ListCase{"UnterminatedValue", "width=\"16\" height=\"1", false, {{"width", "16"}}},
        ListCase{"MissingName", "=\"x\"", false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AttributeValues, ColoursKeepAlphaAndSixDigitsAreOpaque) {
    struct Case {
        const char* text;
        QRgb argb;
    };
    // Eight digits are alpha, red, green, blue, so 0x000000FF is a fully transparent blue and not
    // an opaque one. Six digits get alpha FF: #123456 becomes FF123456.
    const Case cases[] = {{"#FF00FF00", 0xFF00FF00u},
                          {"0x000000FF", 0x000000FFu},
                          {"#123456", 0xFF123456u},
                          {"#80FFFFFF", 0x80FFFFFFu}};
    for (const Case& c : cases) {
        bool ok = false;
        EXPECT_EQ(values::ParseColor(c.text, &ok).rgba(), c.argb) << c.text;
        EXPECT_TRUE(ok) << c.text;
    }
    // Starts as true, so the check also fails if the parser leaves the flag untouched.
    bool ok = true;
    values::ParseColor("#XYZ", &ok);
    EXPECT_FALSE(ok);
}

TEST(AttributeValues, RectanglesMarginsAndSizes) {
    // The text holds left, top, right and bottom, while QRect takes a position and a size: the
    // width is 16 - 0 = 16 and the height 18 - 2 = 16.
    EXPECT_EQ(values::ParseRect("0,2,16,18"), QRect(0, 2, 16, 16));
    EXPECT_EQ(values::ParseMargins("10,10,0,20"), QMargins(10, 10, 0, 20));
    EXPECT_EQ(values::ParseSize("1000,600"), QSize(1000, 600));
    bool ok = true;
    values::ParseRect("1,2,3", &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(values::ParseBool("true"));
    EXPECT_FALSE(values::ParseBool("false"));
    EXPECT_EQ(values::ParseInt("0x1F"), 31);
    // The second argument is the fallback returned for text that is no number.
    EXPECT_EQ(values::ParseInt("abc", 7), 7);
}

}  // namespace
