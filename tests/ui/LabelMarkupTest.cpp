/*
 * Feeds caption markup to the label parser and checks the kinds of runs it gives, the plain text
 * left over and the colour carried by each run. It needs no application object, as no widget is
 * created.
 */
#include <gtest/gtest.h>

#include "ui/LabelMarkup.h"

namespace {

using ui::MarkupRun;

struct MarkupCase {
    const char* name;
    const char* markup;
    const char* plain;
    std::vector<MarkupRun::Kind> kinds;
};

class LabelMarkup : public ::testing::TestWithParam<MarkupCase> {};

// The plain text keeps the written words and drops images, spaces and colour tags.
TEST_P(LabelMarkup, SplitsIntoImagesSpacesAndText) {
    const MarkupCase& c = GetParam();
    std::vector<MarkupRun::Kind> kinds;
    for (const MarkupRun& run : ui::ParseLabelMarkup(QString::fromUtf8(c.markup))) kinds.push_back(run.kind);
    EXPECT_EQ(kinds, c.kinds);
    EXPECT_EQ(ui::MarkupPlainText(QString::fromUtf8(c.markup)), QString::fromUtf8(c.plain));
}

using K = MarkupRun::Kind;
// A tag that is unknown, unclosed or has a bad number is no error: it stays in the text as
// written, and the whole caption remains a single text run.
INSTANTIATE_TEST_SUITE_P(
    Captions, LabelMarkup,
    ::testing::Values(MarkupCase{"Plain", "Inverters", "Inverters", {K::kText}},
                      MarkupCase{"FolderPrefix",
                                 "<i list_icon_a.png><x 10>Inverters",
                                 "Inverters",
                                 {K::kImage, K::kSpace, K::kText}},
                      MarkupCase{"ColouredDescription",
                                 "<x 20><c #808080>COM, CANBUS</c>",
                                 "COM, CANBUS",
                                 {K::kSpace, K::kText}},
                      MarkupCase{"UnknownTagShownAsWritten", "a <b> c", "a <b> c", {K::kText}},
                      MarkupCase{"UnclosedTag", "a <i x", "a <i x", {K::kText}},
                      MarkupCase{"BadSpaceShownAsWritten", "<x many>b", "<x many>b", {K::kText}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LabelMarkupColour, TextInsideAColourTagCarriesTheColour) {
    const auto runs = ui::ParseLabelMarkup(QStringLiteral("a<c #808080>b</c>c"));
    // Has to hold before the runs are indexed. The tag splits the caption into "a", "b" and "c",
    // and the colour ends with its closing tag.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_FALSE(runs[0].color.isValid());
    EXPECT_EQ(runs[1].color, QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(runs[1].text, QStringLiteral("b"));
    EXPECT_FALSE(runs[2].color.isValid());
}

}  // namespace
