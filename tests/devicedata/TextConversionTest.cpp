/*
 * Covers text clean-up and file name checks: removing a leading byte order mark, shortening UTF-8
 * text to a byte limit at a character boundary, and accepting only names that cannot lead out of a
 * base folder.
 */
#include <gtest/gtest.h>

#include "devicedata/DataBaseFolder.h"
#include "devicedata/TextConversion.h"

namespace {

TEST(Utf8ToAnsi, DropsOnlyALeadingByteOrderMark) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBF读取", "读取"},
        {"\xEF\xBB\xBF", ""},
        {"\xEF\xBB", "\xEF\xBB"},  // shorter than a mark: kept
        {"a\xEF\xBB\xBF", "a\xEF\xBB\xBF"},
        {"Read", "Read"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToAnsi(c.in), c.out);
        EXPECT_EQ(Utf8ToAnsi(c.in.data(), c.in.size()), c.out);
    }
    // A null pointer gives an empty text even when the length is not 0.
    EXPECT_EQ(Utf8ToAnsi(nullptr, 3), "");
}

TEST(CopyUtf8Prefix, NeverCutsACharacter) {
    EXPECT_EQ(CopyUtf8Prefix("F00", 7), "F00");
    EXPECT_EQ(CopyUtf8Prefix("F01.02.3", 7), "F01.02.");
    EXPECT_EQ(CopyUtf8Prefix("F01组参数", 7), "F01组");  // 3 + 3 bytes, the next would cross 7
    EXPECT_EQ(CopyUtf8Prefix("组参数", 7), "组参");      // 6 bytes
    EXPECT_EQ(CopyUtf8Prefix("F0组", 7), "F0组");
}

TEST(DataBaseFolder, PlainNamesOnly) {
    EXPECT_TRUE(IsPlainFileName("DemoInverter.db"));
    EXPECT_TRUE(IsPlainFileName("变频器.db"));
    // Besides separators and "..", the refused names include a drive prefix, a control character
    // and "x..db", where the two dots are only part of the name.
    for (const char* name : {"", ".", "..", "../a.db", "a/b.db", "a\\b.db", "C:a.db", "x..db", "a\nb"}) {
        EXPECT_FALSE(IsPlainFileName(name)) << name;
    }
    std::string error;
    EXPECT_EQ(ResolvePlainFileName("/base", "a.db", &error), std::filesystem::path("/base/a.db"));
    EXPECT_FALSE(ResolvePlainFileName("/base", "../a.db", &error).has_value());
    // The message must quote the refused name.
    EXPECT_NE(error.find("../a.db"), std::string::npos);
}

}  // namespace
